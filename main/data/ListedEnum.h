#pragma once
// An enumeration made from a list macro (LIST(X) names X(First) X(Second) ...) together with its
// count: an entry added anywhere in the list is counted, so a table checked against the count
// refuses to compile without it. The enumerators take 0, 1, ... in the list's order.
#define KELVARA_LISTED_ENUMERATOR(name) name,
#define KELVARA_LISTED_ONE(name) +1
#define KELVARA_LISTED_ENUM(Type, count, LIST)          \
    enum class Type { LIST(KELVARA_LISTED_ENUMERATOR) }; \
    inline constexpr int count = 0 LIST(KELVARA_LISTED_ONE)
