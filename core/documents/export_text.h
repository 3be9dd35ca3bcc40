#pragma once

// How one exported text becomes one safe CSV cell: the general cell of the
// library, history and statistics exports, and the always-quoted ad cell of
// the ad delivery export. Cells hold no separators or line ends; the caller
// writes those. Pure; any thread.

#include <string>

namespace fenk::core {

// The plain-text form of an exported field: separators, controls and invalid
// UTF-8 to spaces. The length never grows.
std::string sanitizedExportText(std::string text);

// The text with one apostrophe in front when, after leading spaces, it would
// start a formula. Throws std::length_error "Plax formula admission rejected
// byte range" when the kernel refuses the buffer.
std::string neutralizedSpreadsheetFormula(std::string text);

// Sanitised, neutralised, and quoted (RFC 4180) only when it holds a comma or
// a double quote; the apostrophe stands inside the quotes. Throws
// std::length_error "Plax CSV sizing rejected byte range" or
// std::runtime_error "Plax CSV encoding failed".
std::string csvCell(std::string text);

// Always quoted, never sanitised; neutralised when the first byte is a tab,
// a carriage return or a formula start, or a formula starts after leading
// spaces, with the apostrophe inside the quotes. Throws std::length_error
// "Plax ad CSV rejected byte range" or std::runtime_error "Plax ad CSV failed".
std::string adCsvCell(std::string text);

} // namespace fenk::core
