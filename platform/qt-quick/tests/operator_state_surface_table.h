#pragma once

#include <vector>

namespace fenk::qtquick::surface {

enum class Access { ReadOnly, ReadWrite, Constant };

struct PropertyRow {
    const char* name;
    const char* type;
    Access access;
    // Empty for a constant property.
    const char* notify;
};

struct ParameterRow {
    const char* type;
    const char* name;
};

struct MethodRow {
    const char* name;
    const char* result;
    std::vector<ParameterRow> parameters;
};

// The operator state's surface as the interface uses it, written down once.
extern const std::vector<PropertyRow> kProperties;
extern const std::vector<MethodRow> kSignals;
extern const std::vector<MethodRow> kInvokables;

} // namespace fenk::qtquick::surface
