#pragma once

#include "db/Field.h"
#include "db/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace envio {

// A row held in memory, with a field for each of its columns that reads and writes it.
class RowBuffer : public FieldOwner {
public:
    RowBuffer(std::string name, const std::vector<Column>& columns, std::vector<Value> values = {})
        : name_(std::move(name)), values_(std::move(values)) {
        values_.resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            fields_.push_back(std::make_unique<Field>(*this, static_cast<int>(i), columns[i]));
    }
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    const Value& fieldValue(int index) const override { return values_[static_cast<std::size_t>(index)]; }
    void assignFieldValue(int index, Value value) override {
        values_[static_cast<std::size_t>(index)] = std::move(value);
    }
    const std::string& ownerName() const override { return name_; }

    // Takes the values of another row of the same columns.
    void assign(const std::vector<Value>& values) {
        values_ = values;
        values_.resize(fields_.size());
    }
    void clear() {
        for (Value& v : values_)
            v = Value();
    }

    Field& field(std::size_t index) { return *fields_[index]; }
    std::size_t size() const { return fields_.size(); }
    const std::vector<Value>& values() const { return values_; }

private:
    std::string name_;
    std::vector<Value> values_;
    std::vector<std::unique_ptr<Field>> fields_;
};

} // namespace envio
