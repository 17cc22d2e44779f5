#pragma once

// Checks of stored property-list bytes made before the parsing library sees them. Only
// PropertyList.cpp includes it.
//
// The library recurses once per level of nesting, with no bound of its own, and for binary
// lists once per path through shared objects, so a small hostile file can exhaust the stack
// or expand without end. Each check is one linear pass with its own bounded memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sys::detail {

// For XML: arrays and dictionaries nested more than maxDepth deep. The scan reads markup the
// way the library does (comments, CDATA, processing instructions, the document type, quoted
// attribute values), so what it passes the library cannot nest deeper.
std::optional<std::string> xmlPropertyListProblem(const std::uint8_t* bytes, std::size_t count,
                                                  std::size_t maxDepth);

// For binary: a trailer or object table that does not hold together, a collection that
// contains itself, nesting more than maxDepth deep, more values than a tree of the file's own
// size could hold (shared collections expanding exponentially), or a string holding a NUL
// (on which the library aborts).
std::optional<std::string> binaryPropertyListProblem(const std::uint8_t* bytes, std::size_t count,
                                                     std::size_t maxDepth);

}  // namespace sys::detail
