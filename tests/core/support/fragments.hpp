// The one vocabulary of XML fragments and result checks the C++ tests share: a slide around a
// shape tree, shapes, table cells and tables, and the checks of a failed result.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace varnex::testing {

// A slide with short namespace names, so expected XML stays readable.
inline std::string slide(std::string_view tree) {
    return "<?xml version='1.0'?>\n<p:sld xmlns:a='a' xmlns:p='p'><p:cSld><p:spTree>" + std::string(tree) +
           "</p:spTree></p:cSld></p:sld>";
}

inline std::string sp(std::string_view body) { return "<p:sp><p:nvSpPr/>" + std::string(body) + "</p:sp>"; }

inline std::string cell(std::string_view paragraphs, std::string_view attributes = "") {
    return "<a:tc" + std::string(attributes) + "><a:txBody><a:bodyPr/>" + std::string(paragraphs) +
           "</a:txBody><a:tcPr/></a:tc>";
}

inline std::string table(std::initializer_list<std::initializer_list<std::string>> rows) {
    std::string xml = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tblGrid/>";
    for (const auto& row : rows) {
        xml += "<a:tr h=\"1\">";
        for (const auto& c : row) xml += c;
        xml += "</a:tr>";
    }
    return xml + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// The error of a failed result: its kind, and its message exactly, or only its start when
// `prefix_only` is set. An empty message checks the kind alone.
inline void expect_error(const VarnexError& error, ErrorKind kind, std::string_view message = {},
                         bool prefix_only = false) {
    EXPECT_EQ(error.kind, kind) << error.display();
    if (message.empty()) return;
    if (prefix_only) EXPECT_TRUE(error.message.starts_with(message)) << error.display();
    else EXPECT_EQ(error.message, message) << error.display();
}

template <class T>
void expect_error(const Result<T>& result, ErrorKind kind, std::string_view message = {}, bool prefix_only = false) {
    ASSERT_FALSE(result) << "expected an error";
    expect_error(result.error(), kind, message, prefix_only);
}

}  // namespace varnex::testing
