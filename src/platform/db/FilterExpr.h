#pragma once
// The program's filter texts (" Gruppe=0 and JID=5 ", "PTyp=2 OR PTyp=3"),
// compiled once against a dataset's fields and evaluated on its stored rows.

#include "platform/db/DbStore.h"

#include <QString>
#include <functional>
#include <memory>

namespace qmdb {

struct FilterField {
    int column;
    ValueClass cls;
};

class FilterExpr {
public:
    // Resolves a field name to its cell; raises EDatabaseError when unknown.
    using Resolver = std::function<FilterField(const QString& name)>;

    // Raises EDatabaseError naming the text and the fault.
    static std::unique_ptr<FilterExpr> parse(const QString& text, const Resolver& resolve);
    ~FilterExpr();
    bool matches(const RowStore& store, const Cell* row) const;

    struct Node;

private:
    explicit FilterExpr(std::unique_ptr<Node> root);
    std::unique_ptr<Node> root_;
};

}  // namespace qmdb
