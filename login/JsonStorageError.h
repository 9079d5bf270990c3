#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace wtarvel {

// A remembered-login file that cannot be read back. The message is the
// storage layer's tag, a hyphen, the error number, ". " and the text.
class JsonStorageError : public std::runtime_error {
  public:
    static constexpr int InvalidFormat = 719;    // with the byte position
    static constexpr int CannotReadObject = 712; // with the expected name
    static constexpr int ClassNotRegistered = 715;

    JsonStorageError(int number, const std::string& text)
        : std::runtime_error("[wTarvel][Storage]-" + std::to_string(number) + ". " + text),
          number_(number) {}

    static JsonStorageError invalidFormat(std::int64_t position) {
        return {InvalidFormat,
                "Invalid JSON storage format. Position [" + std::to_string(position) + "]"};
    }
    static JsonStorageError cannotReadObject(const std::string& name) {
        return {CannotReadObject, "Cannot read [" + name + "] object"};
    }
    static JsonStorageError classNotRegistered(const std::string& name) {
        return {ClassNotRegistered, "Class [" + name + "] is not registered"};
    }

    int number() const { return number_; }

  private:
    int number_;
};

} // namespace wtarvel
