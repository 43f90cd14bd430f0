// Record fields by name: where each lies in its record, its width, sign and
// role, from the record descriptions of common/map_records.h.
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
    size_t offset;  // of the member in the record type
    size_t size;
    bool isSigned;
    FieldRole role;
};

// The fields of the record a Kind selects (Point and Wall: the wall record).
const std::vector<Field> &Fields(Kind kind);
const Field *FindField(Kind kind, std::string_view name);
// The field of the member at `offset` of the record a Kind selects.
const Field &FieldAt(Kind kind, size_t offset);
// Whether v is a value the field can hold; the least and greatest such.
bool Fits(const Field &f, int64_t v);
int64_t Least(const Field &f);
int64_t Greatest(const Field &f);
// Reads (sign-extended) and writes the field of the record at `record`.
int64_t Load(const void *record, const Field &f);
void Store(void *record, const Field &f, int64_t v);
// The record of the object a Ref names, or null when the map has none.
void *RecordOf(Map &map, const Ref &ref);
const void *RecordOf(const Map &map, const Ref &ref);

}  // namespace kelvor::edit::detail
