#pragma once

#include <stdexcept>

namespace docx {

// Base of every error raised by the .docx layer; the message names the action and the file or part.
class DocxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The zip container cannot be read or written (not a zip, damaged entry, refused size, write failure).
class PackageError : public DocxError {
public:
    using DocxError::DocxError;
};

// A part is missing or its XML is malformed or not what WordprocessingML requires.
class FormatError : public DocxError {
public:
    using DocxError::DocxError;
};

} // namespace docx
