/*
 * Builds, reads and ends string table entries inside blocks that the caller supplies. Creation
 * lays the header, an optional run list and the text bytes into one block; reading finds the later
 * parts again by their offset from the header.
 */
#include "export/sheet/StringTableEntry.h"

#include "export/sheet/CompactText.h"
#include "export/sheet/StringTable.h"

#include <cstring>
#include <new>

namespace wtarvel {

// Millions of entries: their header stays three 32-bit words, and a plain
// string's block is aligned to four bytes only.
static_assert(sizeof(StringTableEntry) == 12 && alignof(StringTableEntry) == 4);

const std::vector<TextRun>& StringTableEntry::runs() const {
    static const std::vector<TextRun> none;
    if (!formatted_)
        return none;
    return *std::launder(
        reinterpret_cast<const Runs*>(reinterpret_cast<const char*>(this) + runsOffset()));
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
                                           std::vector<TextRun>* runs, std::uint32_t id) {
    // An empty run list counts as none and makes a plain entry, so the block must be sized and
    // aligned by the same rule.
    const bool formatted = runs && !runs->empty();
    auto* entry = new (block) StringTableEntry(compact.size(), formatted, ownBlock, id);
    char* bytes = static_cast<char*>(block);
    if (formatted)
        new (bytes + runsOffset()) Runs(std::move(*runs));
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!compact.empty())
        std::memcpy(bytes + textOffset(formatted), compact.data(), compact.size());
    return entry;
}

void StringTableEntry::destroy(StringTableEntry* entry) {
    // The run list is no member of the header, so its destructor, which drops the font references,
    // must be called by hand.
    if (entry->formatted_)
        std::launder(reinterpret_cast<Runs*>(reinterpret_cast<char*>(entry) + runsOffset()))
            ->~Runs();
    entry->~StringTableEntry();
}

void StringTableEntry::released(StringTableEntry* entry) {
    StringTable::released(entry);
}

} // namespace wtarvel
