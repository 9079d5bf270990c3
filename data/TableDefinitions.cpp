#include "data/TableDefinitions.h"

#include "data/ArticleColumns.h"

namespace wtarvel {

using namespace Qt::StringLiterals;

// Declared order; varchar sizes and NOT NULL flags as the databases have them.
const TableDef& mFirmaTable() {
    // The static is built on the first call, which C++ makes thread-safe, and later calls hand
    // back the same object. ip and db_name are WideMemo, so their size is 0: the test against a
    // real server compares size with the reported length limit, taken as 0 for a type that has
    // none. Only nume_firma and m_site are NOT NULL, so a company's row may lack its ip, port or
    // db_name, and code that reads them has to expect null.
    static const TableDef table{u"m_firma"_s,
                                {
                                    {u"nume_firma"_s, FieldType::WideString, 200, true},
                                    {u"ip"_s, FieldType::WideMemo, 0, false},
                                    {u"port"_s, FieldType::Integer, 0, false},
                                    {u"db_name"_s, FieldType::WideMemo, 0, false},
                                    {u"activ"_s, FieldType::Boolean, 0, false},
                                    {u"m_site"_s, FieldType::Boolean, 0, true},
                                    {u"pw_hash_type"_s, FieldType::WideString, 23, false},
                                }};
    return table;
}

// The key-like column emitent bears the table's own name, so in SQL only the place of the word
// tells which is meant. TdmCon's dsEmitent filters on that column and on operator_parola with
// plain equality. A row whose operator_parola is null therefore can't match, whatever the
// parameter holds, since null = x is never true in SQL.
const TableDef& emitentTable() {
    // The flags are NOT NULL except da_nu_fact_ci_rosu and vede_pret_stoc, which can also be null,
    // a third state beside true and false. discontinued keeps the default declared = true, unlike
    // its namesake in articol, because dsEmitent selects * and so gets it back. TdmCon looks up
    // eu_punct_lucru as dsEmitenteu_punct_lucru, the dataset's name followed by the column's, so
    // renaming the column concerns that string too. Adding or removing a row also changes the
    // counts in the test, now 65 columns with 27 NOT NULL.
    static const TableDef table{
        u"emitent"_s,
        {
            {u"emitent"_s, FieldType::WideString, 100, true},
            {u"emitent_corect"_s, FieldType::WideString, 100, false},
            {u"este_emitent"_s, FieldType::Boolean, 0, true},
            {u"este_operator"_s, FieldType::Boolean, 0, true},
            {u"este_comisionar"_s, FieldType::Boolean, 0, true},
            {u"este_sofer"_s, FieldType::Boolean, 0, true},
            {u"operator_parola"_s, FieldType::WideString, 256, false},
            {u"cod_casier_pos"_s, FieldType::WideString, 10, false},
            {u"banca_eu_default"_s, FieldType::WideString, 100, false},
            {u"cont_banca_eu_default"_s, FieldType::WideString, 28, false},
            {u"casa"_s, FieldType::WideString, 50, false},
            {u"moneda"_s, FieldType::WideString, 3, false},
            {u"magazie_sursa_default"_s, FieldType::WideString, 5, false},
            {u"magazie_dest_default"_s, FieldType::WideString, 5, false},
            {u"functie"_s, FieldType::WideString, 30, false},
            {u"eu_punct_lucru"_s, FieldType::WideString, 50, true},
            {u"com_int"_s, FieldType::WideString, 25, false},
            {u"loc"_s, FieldType::WideString, 25, false},
            {u"nr_obiect"_s, FieldType::WideString, 20, false},
            {u"ci_nume"_s, FieldType::WideString, 30, false},
            {u"ci_serie"_s, FieldType::WideString, 3, false},
            {u"ci_nr"_s, FieldType::WideString, 25, false},
            {u"ci_data_elib"_s, FieldType::Date, 0, false},
            {u"ci_elib"_s, FieldType::WideString, 25, false},
            {u"cnp"_s, FieldType::WideString, 25, false},
            {u"transport_mijloc"_s, FieldType::WideString, 25, false},
            {u"transport_nr"_s, FieldType::WideString, 25, false},
            {u"da_nu_schimbare_pl"_s, FieldType::Boolean, 0, true},
            {u"da_nu_adaugare_partener"_s, FieldType::Boolean, 0, true},
            {u"da_nu_adaugare_articol"_s, FieldType::Boolean, 0, true},
            {u"da_nu_acces_la_politica_pret"_s, FieldType::Boolean, 0, true},
            {u"da_nu_modif_data_listare"_s, FieldType::Boolean, 0, true},
            {u"da_nu_acces_limita_creditare"_s, FieldType::Boolean, 0, true},
            {u"prez_of_stoc_fact_cl"_s, FieldType::Boolean, 0, true},
            {u"prez_of_stoc_av_exp"_s, FieldType::Boolean, 0, true},
            {u"prez_of_stoc_bte"_s, FieldType::Boolean, 0, true},
            {u"prez_of_stoc_bc"_s, FieldType::Boolean, 0, true},
            {u"pret_fact_cl_cu_tva"_s, FieldType::Boolean, 0, true},
            {u"da_nu_fact_pe_calc"_s, FieldType::Boolean, 0, true},
            {u"da_nu_modif_nr_fact_pe_calc"_s, FieldType::Boolean, 0, true},
            {u"da_nu_fact_autocopy"_s, FieldType::Boolean, 0, true},
            {u"da_nu_aviz_autocopy"_s, FieldType::Boolean, 0, true},
            {u"da_nu_modif_data_livrare"_s, FieldType::Boolean, 0, true},
            {u"nr_zile_prezentare_doc"_s, FieldType::Integer, 0, false},
            {u"data_ins"_s, FieldType::Date, 0, true},
            {u"da_nu_fact_ci_rosu"_s, FieldType::Boolean, 0, false},
            {u"em_email_adr"_s, FieldType::WideString, 50, false},
            {u"tel_fix"_s, FieldType::WideString, 30, false},
            {u"tel_mobil"_s, FieldType::WideString, 30, false},
            {u"proc_comisionar"_s, FieldType::Float, 0, false},
            {u"em_outgoing_email_server"_s, FieldType::WideString, 50, false},
            {u"em_outgoing_email_port"_s, FieldType::Integer, 0, false},
            {u"em_outgoing_email_secure"_s, FieldType::Boolean, 0, true},
            {u"em_outgoing_email_user"_s, FieldType::WideString, 50, false},
            {u"em_outgoing_email_psw"_s, FieldType::WideString, 50, false},
            {u"em_outlook"_s, FieldType::Boolean, 0, true},
            {u"lang"_s, FieldType::WideString, 15, false},
            {u"rol_web"_s, FieldType::WideString, 25, false},
            {u"rol_win"_s, FieldType::WideString, 25, false},
            {u"web_theme"_s, FieldType::WideString, 25, false},
            {u"discontinued"_s, FieldType::Boolean, 0, true},
            {u"data_export"_s, FieldType::DateTime, 0, false},
            {u"data_import"_s, FieldType::DateTime, 0, false},
            {u"vede_pret_stoc"_s, FieldType::Boolean, 0, false},
            {u"da_nu_generare_op"_s, FieldType::Boolean, 0, true},
        }};
    return table;
}

// dsAplicatieMob compares lower(aplicatie_mob) with the lowered parameter, so two rows that differ
// only in case, such as "App" and "app", would both match one request. The definition carries no
// key or uniqueness, so nothing here rules that out.
const TableDef& aplicatieMobTable() {
    // activ is NOT NULL, so the query's "and activ" has just two outcomes: true keeps the row,
    // false drops it. obs has no length limit and may be null.
    static const TableDef table{u"aplicatie_mob"_s,
                                {
                                    {u"aplicatie_mob"_s, FieldType::WideString, 100, true},
                                    {u"activ"_s, FieldType::Boolean, 0, true},
                                    {u"obs"_s, FieldType::WideMemo, 0, false},
                                }};
    return table;
}

// Ties an application to an operator by name. Both columns are varchar(100), the same as
// aplicatie_mob.aplicatie_mob and emitent.emitent, so a name that fits in those tables fits here
// as well; a size changed in one place has to be changed in the other.
const TableDef& aplicatieMobEmitentTable() {
    // rol may be null, so finding a row and finding a role are two different answers: a grant can
    // exist with no role in it. TdmCon keeps the field at hand as dsAplicatieMobEmitentrol.
    static const TableDef table{u"aplicatie_mob_emitent"_s,
                                {
                                    {u"aplicatie_mob"_s, FieldType::WideString, 100, true},
                                    {u"emitent"_s, FieldType::WideString, 100, true},
                                    {u"rol"_s, FieldType::WideMemo, 0, false},
                                }};
    return table;
}

// dsEu reads this table with neither a where nor an order by, so it relies on the table holding a
// single row. With two rows, which one came first would be up to the server.
const TableDef& euTable() {
    // The type can't be guessed from the name. cod_forma_proprietate, cod_forma_organizare,
    // cod_tip_societate and cod_siruta are Float, while cod_caen and the reges_cod_ columns are
    // varchar, so reges_cod_tip_societate and cod_tip_societate are separate columns of different
    // types. Three flags may be null: da_nu_modif_ore_prez, da_nu_dimin_avans_cu_ret and
    // da_nu_platitor_tva_in_vama. Some names, such as da_nu_fact_pe_calc and prez_of_stoc_bte,
    // also occur in emitent, so a column name alone doesn't tell the table. jas_ip is looked up by
    // TdmCon as dsEujas_ip.
    static const TableDef table{
        u"eu"_s,
        {
            {u"cod_cci"_s, FieldType::WideString, 20, true},
            {u"atribut_fiscal"_s, FieldType::WideString, 3, false},
            {u"tip_societate"_s, FieldType::WideString, 20, false},
            {u"reg_comert_jud"_s, FieldType::WideString, 5, false},
            {u"reg_comert_nr"_s, FieldType::WideString, 7, false},
            {u"reg_comert_data"_s, FieldType::Date, 0, false},
            {u"reg_comert_jud_suc"_s, FieldType::WideString, 5, false},
            {u"reg_comert_nr_suc"_s, FieldType::WideString, 7, false},
            {u"reg_comert_data_suc"_s, FieldType::Date, 0, false},
            {u"cnp_a"_s, FieldType::WideString, 13, false},
            {u"eu"_s, FieldType::WideString, 100, false},
            {u"eu_sediu"_s, FieldType::WideString, 30, false},
            {u"data_incep_activitate"_s, FieldType::Date, 0, true},
            {u"trezoreria"_s, FieldType::WideString, 100, false},
            {u"trezoreria_cont"_s, FieldType::WideString, 28, false},
            {u"data_gen_fact"_s, FieldType::Date, 0, false},
            {u"tara"_s, FieldType::WideString, 3, true},
            {u"localit"_s, FieldType::WideString, 30, true},
            {u"adresa"_s, FieldType::WideString, 100, true},
            {u"telefon"_s, FieldType::WideString, 50, false},
            {u"fax"_s, FieldType::WideString, 50, false},
            {u"email_adr"_s, FieldType::WideString, 50, false},
            {u"web_adr"_s, FieldType::WideString, 50, false},
            {u"nr_insp_munca"_s, FieldType::WideString, 15, false},
            {u"nr_pers_hand_suta_ang"_s, FieldType::Float, 0, false},
            {u"da_nu_modif_ore_prez"_s, FieldType::Boolean, 0, false},
            {u"da_nu_dimin_avans_cu_ret"_s, FieldType::Boolean, 0, false},
            {u"formula_calcul_co"_s, FieldType::WideString, 30, false},
            {u"proc_avans_co"_s, FieldType::Float, 0, false},
            {u"formula_calcul_avans_q"_s, FieldType::WideString, 30, false},
            {u"formula_calcul_penalitati"_s, FieldType::Integer, 0, false},
            {u"proc_avans"_s, FieldType::Float, 0, false},
            {u"rotunjire_avans"_s, FieldType::Integer, 0, false},
            {u"rotunjire_lichidare"_s, FieldType::Integer, 0, false},
            {u"proc_diminuare_bugetari"_s, FieldType::Float, 0, false},
            {u"nr_autorizatie_alcool"_s, FieldType::WideString, 30, false},
            {u"metoda_stoc"_s, FieldType::WideString, 4, true},
            {u"da_nu_scadere_stoc_in_viitor"_s, FieldType::Boolean, 0, true},
            {u"da_nu_impozit_profit"_s, FieldType::Boolean, 0, true},
            {u"da_nu_nevoi_firma"_s, FieldType::Boolean, 0, true},
            {u"da_nu_platitor_tva_in_vama"_s, FieldType::Boolean, 0, false},
            {u"proc_impozit_profit"_s, FieldType::Float, 0, false},
            {u"proc_deductibilitate"_s, FieldType::Float, 0, false},
            {u"prez_of_stoc_fact_cl"_s, FieldType::Boolean, 0, true},
            {u"da_nu_postcalcul"_s, FieldType::Boolean, 0, true},
            {u"prez_of_stoc_av_exp"_s, FieldType::Boolean, 0, true},
            {u"prez_of_stoc_bte"_s, FieldType::Boolean, 0, true},
            {u"prez_of_stoc_bc"_s, FieldType::Boolean, 0, true},
            {u"pret_fact_cl_cu_tva"_s, FieldType::Boolean, 0, true},
            {u"pret_nir_cu_tva"_s, FieldType::Boolean, 0, true},
            {u"pret_cmd_client_cu_tva"_s, FieldType::Boolean, 0, true},
            {u"da_nu_tva_neexigibil"_s, FieldType::Boolean, 0, true},
            {u"da_nu_list_fact_pr_ctl"_s, FieldType::Boolean, 0, true},
            {u"da_nu_list_fact_neop_stoc"_s, FieldType::Boolean, 0, true},
            {u"da_nu_bon_pe_calc"_s, FieldType::Boolean, 0, true},
            {u"da_nu_cmd_pe_extrasb"_s, FieldType::Boolean, 0, true},
            {u"da_nu_fact_pe_calc"_s, FieldType::Boolean, 0, true},
            {u"da_nu_fact_autocopy"_s, FieldType::Boolean, 0, true},
            {u"da_nu_aviz_autocopy"_s, FieldType::Boolean, 0, true},
            {u"da_nu_nir_in_mag_dest"_s, FieldType::Boolean, 0, true},
            {u"tip_contabilitate"_s, FieldType::WideString, 20, true},
            {u"da_nu_politica_pret_punct_lucru"_s, FieldType::Boolean, 0, true},
            {u"da_nu_nota_c_fara_restrictie"_s, FieldType::Boolean, 0, true},
            {u"da_nu_mon_cont_tip_doc"_s, FieldType::Boolean, 0, true},
            {u"data_denominare"_s, FieldType::Date, 0, true},
            {u"da_nu_balanta_pe_obiective"_s, FieldType::Boolean, 0, true},
            {u"da_nu_rezervare_stoc"_s, FieldType::Boolean, 0, true},
            {u"da_nu_contare_avz_c"_s, FieldType::Boolean, 0, true},
            {u"da_nu_contare_nirad"_s, FieldType::Boolean, 0, true},
            {u"norma"_s, FieldType::Float, 0, true},
            {u"data_avans"_s, FieldType::Date, 0, false},
            {u"data_lichidare"_s, FieldType::Date, 0, false},
            {u"strada"_s, FieldType::WideString, 50, false},
            {u"nr_strada"_s, FieldType::WideString, 10, false},
            {u"bloc"_s, FieldType::WideString, 10, false},
            {u"scara"_s, FieldType::WideString, 5, false},
            {u"etaj"_s, FieldType::WideString, 5, false},
            {u"apt"_s, FieldType::WideString, 5, false},
            {u"sector"_s, FieldType::WideString, 1, false},
            {u"cod_postal_adresa"_s, FieldType::WideString, 6, false},
            {u"sup_eu_denumire"_s, FieldType::WideString, 100, false},
            {u"sup_eu_cui"_s, FieldType::WideString, 13, false},
            {u"eu_cui"_s, FieldType::WideString, 13, false},
            {u"eu_cif"_s, FieldType::WideString, 13, false},
            {u"eu_reprezentant_legal"_s, FieldType::WideString, 100, false},
            {u"val_limita_casa_lei"_s, FieldType::Float, 0, false},
            {u"proc_penaliz_intirziere"_s, FieldType::Float, 0, false},
            {u"cod_forma_proprietate"_s, FieldType::Float, 0, false},
            {u"cod_forma_organizare"_s, FieldType::Float, 0, false},
            {u"cod_tip_societate"_s, FieldType::Float, 0, false},
            {u"cod_caen"_s, FieldType::WideString, 6, false},
            {u"cod_siruta"_s, FieldType::Float, 0, false},
            {u"tip_administrare_soc"_s, FieldType::WideString, 50, false},
            {u"capital_social"_s, FieldType::WideString, 100, false},
            {u"da_nu_autoinchidere_cmd_client"_s, FieldType::Boolean, 0, true},
            {u"da_nu_autoinchidere_cmd_furn"_s, FieldType::Boolean, 0, true},
            {u"da_nu_institutie_publica"_s, FieldType::Boolean, 0, true},
            {u"casa_asig_sanatate"_s, FieldType::WideString, 2, false},
            {u"nr_licenta_turism"_s, FieldType::WideString, 20, false},
            {u"da_nu_balanta_pe_subunitati"_s, FieldType::Boolean, 0, true},
            {u"da_nu_b_casa_stoc"_s, FieldType::Boolean, 0, true},
            {u"da_nu_b_casa_articol"_s, FieldType::Boolean, 0, true},
            {u"da_nu_salarii_in_postcalcul"_s, FieldType::Boolean, 0, true},
            {u"da_nu_turism_in_comision"_s, FieldType::Boolean, 0, true},
            {u"da_nu_confirmare_comanda"_s, FieldType::Boolean, 0, true},
            {u"da_nu_micro_intreprindere"_s, FieldType::Boolean, 0, true},
            {u"da_nu_tva_nededus_cont_separat"_s, FieldType::Boolean, 0, true},
            {u"jas_ip"_s, FieldType::WideMemo, 0, false},
            {u"jas_ip_ext"_s, FieldType::WideMemo, 0, false},
            {u"mod_plata_tva"_s, FieldType::WideString, 20, false},
            {u"gln"_s, FieldType::WideString, 13, false},
            {u"reges_cod_tip_angajator"_s, FieldType::WideString, 20, false},
            {u"reges_cod_forma_organizare"_s, FieldType::WideString, 70, false},
            {u"reges_cod_forma_juridica"_s, FieldType::WideString, 48, false},
            {u"reges_cod_tip_societate"_s, FieldType::WideString, 30, false},
            {u"reges_cod_forma_proprietate"_s, FieldType::WideString, 8, false},
            {u"reges_cod_act_id_pf"_s, FieldType::WideString, 25, false},
        }};
    return table;
}

const TableDef& articolTable() {
    static const TableDef table = [] {
        TableDef articol{u"articol"_s, {}};
        for (const ArticleColumn& column : articleColumns())
            articol.columns.push_back({column.name, column.type, column.size, column.required});
        // Only filtered on (where not discontinued), never read.
        articol.columns.push_back({u"discontinued"_s, FieldType::Boolean, 0, false, false});
        return articol;
    }();
    return table;
}

// Holds pointers, not copies, so that an entry and the matching function name the same object and
// can be compared by address. The pointers stay valid because the statics they point to live until
// the program ends. The first call also builds whichever of the six definitions don't exist yet.
const std::vector<const TableDef*>& tableDefinitions() {
    // The test checks this order entry by entry, and it creates its tables from this list, so a
    // new definition left out here would escape both checks.
    static const std::vector<const TableDef*> tables{
        &mFirmaTable(), &emitentTable(), &aplicatieMobTable(), &aplicatieMobEmitentTable(),
        &euTable(),     &articolTable()};
    return tables;
}

const QStringList& dsArticoleSql() {
    static const QStringList lines = [] {
        QStringList sql;
        const std::vector<ArticleColumn>& columns = articleColumns();
        for (std::size_t column = 0; column < columns.size(); ++column)
            sql << (column == 0 ? u"select "_s : u"       "_s) + columns[column].name +
                       (column + 1 < columns.size() ? u","_s : QString());
        sql << u"from articol"_s << u"where not discontinued"_s << u"order by articol"_s << u";"_s;
        return sql;
    }();
    return lines;
}

} // namespace wtarvel
