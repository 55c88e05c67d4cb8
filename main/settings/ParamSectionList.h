#pragma once
// The settings screen's sections, in one list that makes both the enumeration and its count
// (ParamSettings.h): a section added anywhere in the list is counted, so the tables of sections
// and of fields are refused without it.
#define KELVARA_PARAM_SECTIONS(X)                                                                 \
    X(Password) X(Mail) X(DataRange) X(InputMode) X(TimeUnit) X(Notice) X(ReportSpan) X(Sounds)   \
    X(Interval) X(StartUp) X(CardNames) X(Colours) X(DigitChk) X(Messages) X(Points) X(History)
