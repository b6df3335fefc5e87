#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// The validators (OnValidate) of some fields of a data set set aside for a scope, put back also
// after an error: values the program writes there (completing a record, filling it from a
// master) are no entry of the user's, whose consequences the validators compute.
class ValidatorsDetached {
public:
    ValidatorsDetached(DataSet &dataSet, std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            Field &field = dataSet.FieldByName(name);
            saved_.emplace_back(&field, std::exchange(field.OnValidate, nullptr));
        }
    }
    ~ValidatorsDetached()
    {
        for (auto &[field, validate] : saved_)
            field->OnValidate = std::move(validate);
    }
    ValidatorsDetached(const ValidatorsDetached &) = delete;
    ValidatorsDetached &operator=(const ValidatorsDetached &) = delete;

private:
    std::vector<std::pair<Field *, std::function<void(Field &)>>> saved_;
};
