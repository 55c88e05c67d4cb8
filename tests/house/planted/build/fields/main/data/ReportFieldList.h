#pragma once
// Planted: a report field added after the last one, which statement 19 does not select (this list
// stands in for main/data/ReportFieldList.h in the plant's compile).
#define KELVARA_REPORT_FIELDS(X) X(Id) X(Dept) X(Name) X(InDay) X(In) X(Out) X(Place) X(Target) X(Stamp) X(Badge)
