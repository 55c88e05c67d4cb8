#pragma once
// The columns statement 19 reads before the memo columns, in the order it reads them, in one list
// that makes both the enumeration and its count (Catalogue.h): a field added anywhere in the list
// is counted, so the catalogue's selected columns and the report's columns are refused without it.
#define KELVARA_REPORT_FIELDS(X) X(Id) X(Dept) X(Name) X(InDay) X(In) X(Out) X(Place) X(Target) X(Stamp)
