#pragma once

#include <string>
#include <vector>

namespace sonvia::test {

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;         // the part's form name
    std::string fileName;     // the file name of a file part, "" for a text field
    std::string contentType;  // "" when the part names none
    std::string data;         // the part's bytes
};

// Reads a multipart/form-data body with the boundary of its Content-Type
// header. Parts in the order sent; empty when the body is not such a form.
std::vector<FormPart> parseMultipartForm(const std::string& contentType, const std::string& body);

} // namespace sonvia::test
