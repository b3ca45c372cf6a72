// Marks a function as one of its shared library's exports. Everything else is hidden (the
// build's default visibility), and each library's version script lists what it exports.
#pragma once

#define DV_EXPORT __attribute__((visibility("default")))
#define DV_EXPORT_C extern "C" DV_EXPORT
