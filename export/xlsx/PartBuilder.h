#pragma once

#include <string>
#include <string_view>

namespace wtarvel {

class RelationshipList;
class XlsxWriter;
class XmlWriter;

// The producer of one package part: it writes the part's body through its
// own XML writer into its own deflating stream, registers the part with its
// owner's relationships and the content types, and stores it in the package.
// A body may produce further parts while it writes; each is stored as soon
// as it is complete, before the part that produced it.
class PartBuilder {
  public:
    virtual ~PartBuilder() = default;
    PartBuilder(const PartBuilder&) = delete;
    PartBuilder& operator=(const PartBuilder&) = delete;

    // Writes, registers and stores the part. When writing or registering
    // fails, the part is stored as far as it was written and the error
    // passes on.
    void produce();

    const std::string& path() const { return path_; }

  protected:
    // `path` is relative to the package root, without a leading "/". An
    // empty relationship type or content type registers nothing of that
    // kind; `owner` may be null.
    PartBuilder(XlsxWriter& writer, std::string path, RelationshipList* owner,
                std::string_view relationshipType, std::string_view contentType);

    virtual void writeBody(XmlWriter& xml) = 0;
    // A body that produces no part of its own may go into the package as it
    // is written (ZipPackageWriter::partStream()) instead of being held.
    virtual bool writesNoOtherPart() const { return false; }
    // Produces the parts that the package holds before this one, before its
    // body is begun.
    virtual void producePartsBefore() {}

    XlsxWriter& writer() const { return writer_; }

  private:
    XlsxWriter& writer_;
    std::string path_;
    RelationshipList* owner_;
    std::string relationshipType_;
    std::string contentType_;
};

} // namespace wtarvel
