// Record fields by name: where each lies in its record, its width and sign.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edit_map.h"

namespace kelvor::edit::detail {

struct Field {
    std::string name;
    size_t offset;
    size_t size;
    bool isSigned;
};

// The fields of the record a Kind selects (Point and Wall: the wall record).
const std::vector<Field> &Fields(Kind kind);
const Field *FindField(Kind kind, std::string_view name);
// Whether v is a value the field can hold.
bool Fits(const Field &f, int64_t v);
// Writes v into the field of the record at `record`.
void Store(void *record, const Field &f, int64_t v);

}  // namespace kelvor::edit::detail
