#include "export/xlsx/PartBuilder.h"

#include "export/xlsx/XlsxWriter.h"
#include "export/xml/XmlWriter.h"
#include "export/zip/CompressingStream.h"

#include <memory>

namespace wtarvel {

PartBuilder::PartBuilder(XlsxWriter& writer, std::string path, RelationshipList* owner,
                         std::string_view relationshipType, std::string_view contentType)
    : writer_(writer), path_(std::move(path)), owner_(owner), relationshipType_(relationshipType),
      contentType_(contentType) {}

void PartBuilder::produce() {
    producePartsBefore();
    std::unique_ptr<CompressingStream> stream =
        writesNoOtherPart() ? writer_.package().partStream(path_)
                            : std::make_unique<CompressingStream>(CompressionLevel::Default);
    try {
        {
            XmlWriter xml(*stream, XmlWriterSettings::packagePart());
            writeBody(xml);
            xml.flush();
            // Releasing the writer ends the document.
            xml.close();
        }
        writer_.registerPart(path_, contentType_, relationshipType_, owner_);
    } catch (...) {
        // What was written so far goes into the package all the same; the
        // error that stopped the part is the one the caller must see.
        try {
            writer_.package().addFile(path_, std::move(stream));
        } catch (...) {
        }
        throw;
    }
    writer_.package().addFile(path_, std::move(stream));
    writer_.advanceProgress();
}

} // namespace wtarvel
