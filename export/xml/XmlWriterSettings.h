#pragma once

#include <string>

namespace wtarvel {

// What happens to carriage returns and line feeds in text and attribute
// values.
enum class XmlNewLineHandling {
    Replace,  // text: CR, LF and CR LF become NewLineChars; attributes: &#xD; &#xA;
    Entitize, // text: CR becomes &#xD;, LF stays; attributes as Replace
    None      // everything passes unchanged
};

enum class XmlNamespaceHandling {
    Default,       // every explicit declaration is written
    OmitDuplicates // explicit declarations already in force are left out
};

enum class XmlConformanceLevel {
    Fragment, // any number of top-level elements and top-level text, no declaration
    Document  // one root element, preceded by the XML declaration
};

enum class XmlStandalone { Omit, Yes, No };

// How an XmlWriter writes (always UTF-8, without a byte-order mark). The
// writer keeps its own copy, so the caller's object may go away after the
// writer is created.
struct XmlWriterSettings {
    bool OmitXmlDeclaration = false;
    XmlNewLineHandling NewLineHandling = XmlNewLineHandling::Replace;
    std::u16string NewLineChars = u"\r\n";
    XmlNamespaceHandling NamespaceHandling = XmlNamespaceHandling::Default;
    XmlConformanceLevel ConformanceLevel = XmlConformanceLevel::Document;
    // On: an invalid XML character in text raises an error. Off: it is
    // escaped as chosen by EncodeInvalidXmlCharAsUCS2.
    bool CheckCharacters = true;
    // On: "_xhhhh_"; off: "&#xhhhh;".
    bool EncodeInvalidXmlCharAsUCS2 = false;
    // Close() ends the elements still open.
    bool WriteEndDocumentOnClose = true;
    XmlStandalone Standalone = XmlStandalone::Omit;

    // The settings every part of an XLSX package is written with: invalid
    // characters in cell text are escaped instead of failing the export.
    static XmlWriterSettings packagePart() {
        XmlWriterSettings settings;
        settings.CheckCharacters = false;
        settings.EncodeInvalidXmlCharAsUCS2 = true;
        return settings;
    }
};

} // namespace wtarvel
