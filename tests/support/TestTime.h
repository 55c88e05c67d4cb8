#pragma once
// How long a test waits for something that takes its time (a program ending, a window showing, a
// server starting). A test waits for the event itself; the bound only ends a wait that would never
// end, so a loaded machine or the sanitizers must not reach it. KELVARA_TEST_TIME_SCALE multiplies
// every such bound in one place (scripts/sanitize.sh sets it; tests/support/test_time.sh reads it
// for the scripts).
#include <QtGlobal>
#include <algorithm>
#include <climits>

namespace testsupport {

inline double timeScale() {
    static const double scale = [] {
        bool ok = false;
        const double s = qEnvironmentVariable("KELVARA_TEST_TIME_SCALE").toDouble(&ok);
        return ok && s >= 1 ? s : 1.0;
    }();
    return scale;
}

// A bound of ms milliseconds on an idle machine, as this run scales it.
inline int waitMs(int ms) { return int(std::min<double>(ms * timeScale(), INT_MAX)); }

}  // namespace testsupport
