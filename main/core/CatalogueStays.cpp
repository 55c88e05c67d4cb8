/*
 * StayStatement claims no number and gives nullopt. The three GetSQL forms that take report or
 * presence fields end in catalogue::Fail with "not yet", whatever number is asked.
 */
#include "main/core/CatalogueParts.h"

namespace kp {
namespace catalogue {

std::optional<Statement> StayStatement(int, const Values&, const Depts*) { return std::nullopt; }

}  // namespace catalogue

Statement GetSQL(int number, const ReportFields&, const Value&, const Value&) { catalogue::Fail(number, "not yet"); }
Statement GetSQL(int number, const ReportFields&, const Depts&, const Value&) { catalogue::Fail(number, "not yet"); }
Statement GetSQL(int number, const ZaisekiFields&, const Value&, const Value&, const Value&, const Value&,
                 const Value&) { catalogue::Fail(number, "not yet"); }

}  // namespace kp
