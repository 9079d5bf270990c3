#include "export/sheet/StringTableEntry.h"

#include "export/sheet/CompactText.h"
#include "export/sheet/StringTable.h"

#include <cstring>
#include <new>

namespace wtarvel {

const std::vector<TextRun>& StringTableEntry::runs() const {
    static const std::vector<TextRun> none;
    if (!formatted_)
        return none;
    return *std::launder(reinterpret_cast<const std::vector<TextRun>*>(
        reinterpret_cast<const char*>(this) + runsOffset()));
}

std::u16string StringTableEntry::text() const {
    std::u16string text;
    readText(text);
    return text;
}

void StringTableEntry::readText(std::u16string& text) const {
    compactText::decode(compactText(), text);
}

StringTableEntry* StringTableEntry::create(void* block, bool ownBlock, std::string_view compact,
                                           std::vector<TextRun>* runs, std::uint32_t hash,
                                           std::uint32_t id, StringTable* table) {
    const bool formatted = runs && !runs->empty();
    auto* entry =
        new (block) StringTableEntry(compact.size(), formatted, ownBlock, hash, id, table);
    char* bytes = static_cast<char*>(block);
    if (formatted)
        new (bytes + runsOffset()) std::vector<TextRun>(std::move(*runs));
    if (!compact.empty())
        std::memcpy(bytes + entry->textOffset(), compact.data(), compact.size());
    return entry;
}

void StringTableEntry::destroy(StringTableEntry* entry) {
    if (entry->formatted_) {
        using Runs = std::vector<TextRun>;
        std::launder(reinterpret_cast<Runs*>(reinterpret_cast<char*>(entry) + runsOffset()))
            ->~Runs();
    }
    const bool ownBlock = entry->ownBlock_ != 0;
    entry->~StringTableEntry();
    if (ownBlock)
        ::operator delete(static_cast<void*>(entry));
    else
        StringTable::releaseBlock(entry);
}

void StringTableEntry::released(StringTableEntry* entry) {
    if (entry->table_)
        entry->table_->dispose(entry);
    else
        destroy(entry);
}

} // namespace wtarvel
