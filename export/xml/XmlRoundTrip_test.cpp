// Parts written by XmlWriter into CompressingStreams and stored by
// ZipPackageWriter are read back by an independent reader (Python's zipfile
// and xml.etree): names, attributes and text must survive.

#include "export/xml/XmlWriter.h"
#include "export/zip/CompressingStream.h"
#include "export/zip/ZipPackageWriter.h"
#include "tests/support/PythonTool.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace wtarvel {
namespace {

// The expected dump spells the namespaces out again instead of using these constants, so a typing
// error here makes the comparison fail.
const std::u16string MainNs = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::u16string RelNs = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::unique_ptr<CompressingStream> newPart() {
    return std::make_unique<CompressingStream>(CompressionLevel::Default);
}

// Covers the cases where escaping or number formatting could change a value. The writer is local,
// so it is destroyed while the part still exists.
void writeSheet(Stream& part) {
    XmlWriter w(part, XmlWriterSettings::packagePart());
    w.writeStartElement(u"worksheet", MainNs);
    // Declares the prefix "r" on the root, so that "r:id" on the hyperlink can be written further
    // down without naming its namespace again.
    w.writeAttributeString(u"xmlns", u"r", std::nullopt, RelNs);
    w.writeStartElement(u"cols");
    w.writeStartElement(u"col");
    w.writeAttributeInteger(u"min", 1);
    w.writeAttributeInteger(u"max", 1);
    // 8.43 has no exact float value; the dump expects the float's own value to 15 significant
    // digits, 8.43000030517578.
    w.writeAttributeFloat(u"width", 8.43f);
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(u"sheetData");
    w.writeStartElement(u"row");
    w.writeAttributeInteger(u"r", 1);
    w.writeStartElement(u"c");
    // A narrow string here, while the other attribute strings are UTF-16, so both kinds of
    // argument are used.
    w.writeAttributeString(u"r", "A1");
    w.writeAttributeInteger(u"s", 1);
    w.writeAttributeString(u"t", u"s");
    w.writeElementString(u"v", u"0");
    w.writeEndElement();
    w.writeStartElement(u"c");
    w.writeAttributeString(u"r", u"B1");
    w.writeAttributeString(u"t", u"inlineStr");
    // An XML parser turns a raw tab or line feed in an attribute into a space. The dump expects
    // both back, so they must have been written as character references.
    w.writeAttributeString(u"note", u"a\tb\nc\"d");
    w.writeStartElement(u"is");
    w.writeStartElement(u"t");
    w.writeAttributeString(u"xml", u"space", std::nullopt, u"preserve");
    // Each piece has its own expected result: CR LF is read back as one line feed, the emoji is a
    // surrogate pair that must stay together, and U+0001, which XML cannot hold, comes back as the
    // text "_x0001_".
    w.writeString(u"a < b & \"c\" 'd'\ttab\r\nline \U0001F600 \u0001 \u00e9");
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(u"hyperlinks");
    w.writeStartElement(u"hyperlink");
    w.writeAttributeString(u"ref", u"A1");
    w.writeAttributeString(u"r", u"id", std::nullopt, u"rId1");
    w.flush();
    // Released open: closing ends the elements.
}

// Unlike the sheet, this part ends each element explicitly, and its root element has a prefix of
// its own.
void writeCore(Stream& part) {
    XmlWriter w(part, XmlWriterSettings::packagePart());
    w.writeStartElement(u"cp", u"coreProperties",
                        u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    w.writeAttributeString(u"xmlns", u"dc", std::nullopt, u"http://purl.org/dc/elements/1.1/");
    w.writeAttributeString(u"xmlns", u"dcterms", std::nullopt, u"http://purl.org/dc/terms/");
    w.writeAttributeString(u"xmlns", u"xsi", std::nullopt,
                           u"http://www.w3.org/2001/XMLSchema-instance");
    w.writeStartElement(u"dc", u"creator", std::nullopt);
    w.writeString(u"ana");
    w.writeEndElement();
    w.writeStartElement(u"dcterms", u"created", std::nullopt);
    // The prefix in the value "dcterms:W3CDTF" is plain text to the XML parser, so the dump shows
    // it unexpanded, while the attribute name is expanded to its namespace.
    w.writeAttributeString(u"xsi", u"type", std::nullopt, u"dcterms:W3CDTF");
    w.writeString(u"2025-04-15T10:00:00Z");
    w.writeEndElement();
    w.writeEndElement();
    w.flush();
}

// The process id in the file name keeps test processes running at the same time from overwriting
// each other's archive.
TEST(XmlRoundTripTest, PartsSurviveZipAndAnIndependentXmlParser) {
    const std::filesystem::path archive =
        std::filesystem::temp_directory_path() /
        ("wtarvel-xml-roundtrip-" + std::to_string(getpid()) + ".zip");
    {
        FileStream file(archive.string());
        {
            // The inner scope destroys the ZIP writer before the file stream it refers to is
            // closed.
            ZipPackageWriter zip(file);
            auto sheet = newPart();
            writeSheet(*sheet);
            zip.addFile("xl/worksheets/sheet1.xml", std::move(sheet));
            auto core = newPart();
            writeCore(*core);
            zip.addFile("docProps/core.xml", std::move(core));
            zip.close();
        }
        // The file is closed before the Python tool opens it, so the tool sees the complete
        // archive.
        file.close();
    }
    const test::CheckResult dump = test::runPythonTool("xmlpartdump.py", {archive.string()});
    // Removed before the comparisons, as everything they need is already in the dump.
    std::filesystem::remove(archive);

    const std::string main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}";
    // The dump lists attributes by name, not in the order written: "max" comes before "min"
    // although it was written second.
    const std::string expected =
        "== xl/worksheets/sheet1.xml\n" + main + "worksheet\n  " + main + "cols\n    " + main +
        "col @max=\"1\" @min=\"1\" @width=\"8.43000030517578\"\n  " + main + "sheetData\n    " +
        main + "row @r=\"1\"\n      " + main + "c @r=\"A1\" @s=\"1\" @t=\"s\"\n        " + main +
        "v text=\"0\"\n      " + main +
        "c @note=\"a\\tb\\nc\\\"d\" @r=\"B1\" @t=\"inlineStr\"\n        " + main +
        "is\n          " + main +
        "t @{http://www.w3.org/XML/1998/namespace}space=\"preserve\" "
        "text=\"a < b & \\\"c\\\" 'd'\\ttab\\nline \\ud83d\\ude00 _x0001_ \\u00e9\"\n  " +
        main + "hyperlinks\n    " + main +
        "hyperlink @ref=\"A1\" "
        "@{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id=\"rId1\"\n"
        "== docProps/core.xml\n"
        "{http://schemas.openxmlformats.org/package/2006/metadata/core-properties}"
        "coreProperties\n"
        "  {http://purl.org/dc/elements/1.1/}creator text=\"ana\"\n"
        "  {http://purl.org/dc/terms/}created "
        "@{http://www.w3.org/2001/XMLSchema-instance}type=\"dcterms:W3CDTF\" "
        "text=\"2025-04-15T10:00:00Z\"\n";
    // Shows the tool's output on failure, which tells a failed script from a wrong part.
    EXPECT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_EQ(dump.output, expected);
}

} // namespace
} // namespace wtarvel
