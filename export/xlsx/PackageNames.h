/*
 * Holds the fixed identifiers that the package's XML uses: namespaces, content types and
 * relationship types. Namespaces are UTF-16 text, as the XML writer takes them for element names,
 * while the other two groups are narrow text, as the part builders store them. Readers compare
 * these strings exactly, so a changed letter or slash makes a part unrecognizable. They are names,
 * not addresses to fetch.
 */
#pragma once

#include <string_view>

namespace wtarvel::package {

// Namespaces of the parts.
inline constexpr std::u16string_view SpreadsheetMainNs =
    u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// For references made inside a part's own XML; the similar name below is for the separate
// relationship files. The two are not interchangeable.
inline constexpr std::u16string_view RelationshipsNs =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::u16string_view PackageRelationshipsNs =
    u"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::u16string_view ContentTypesNs =
    u"http://schemas.openxmlformats.org/package/2006/content-types";
// Bound to the prefix "cp" on the root of the core properties.
inline constexpr std::u16string_view CorePropertiesNs =
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr std::u16string_view XsiNs = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::u16string_view DcmiTypeNs = u"http://purl.org/dc/dcmitype/";
// Covers the created and modified elements and also the prefix inside their type value
// "dcterms:W3CDTF".
inline constexpr std::u16string_view DcTermsNs = u"http://purl.org/dc/terms/";
inline constexpr std::u16string_view DcNs = u"http://purl.org/dc/elements/1.1/";
// The namespace of the xmlns attributes themselves.
inline constexpr std::u16string_view XmlnsNs = u"http://www.w3.org/2000/xmlns/";

// Content types.
inline constexpr std::string_view WorkbookContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr std::string_view WorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr std::string_view SharedStringsContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr std::string_view StylesContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr std::string_view CorePropertiesContentType =
    "application/vnd.openxmlformats-package.core-properties+xml";
// Assigned through the default for the extension "rels", so relationship files need no Override of
// their own.
inline constexpr std::string_view RelationshipsContentType =
    "application/vnd.openxmlformats-package.relationships+xml";

// Relationship types.
inline constexpr std::string_view OfficeDocumentRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view WorksheetRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr std::string_view SharedStringsRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr std::string_view StylesRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
// Under the "package" branch, unlike the relationship types above.
inline constexpr std::string_view CorePropertiesRelationship =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

} // namespace wtarvel::package
