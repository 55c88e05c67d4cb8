/*
 * Gives the program one shared settings notice, built on first use.
 */
#include "main/data/SettingsNotice.h"

namespace kp {

SettingsNotice& SettingsEvents() {
    static SettingsNotice notice;
    return notice;
}

}  // namespace kp
