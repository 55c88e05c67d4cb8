#pragma once
// Planted: a section added after the last one, with neither a frame nor rows (this list stands in
// for main/settings/ParamSectionList.h in the plant's compile).
#define KELVARA_PARAM_SECTIONS(X)                                                                 \
    X(Password) X(Mail) X(DataRange) X(InputMode) X(TimeUnit) X(Notice) X(ReportSpan) X(Sounds)   \
    X(Interval) X(StartUp) X(CardNames) X(Colours) X(DigitChk) X(Messages) X(Points) X(History)   \
    X(Badges)
