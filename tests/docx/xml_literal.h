#pragma once

#include "docx/xml_part.h"

#include <string>

namespace fixture {

// A part holding one inline XML literal, parsed with the production flags.
inline docx::XmlPart literal(const std::string& xml) {
    return docx::XmlPart("literal.xml", xml);
}

} // namespace fixture
