"""The end every house check shares: each fault on a line of its own, then a summary, and the
exit code (1 with faults, 0 without)."""


def report(faults, failed=None, passed=None):
    """Prints the faults, then `failed` (with {count} for their number) when there are any, else
    `passed`; either summary may be None. Returns the exit code."""
    for fault in faults:
        print(fault)
    if faults:
        if failed:
            print(failed.format(count=len(faults)))
        return 1
    if passed:
        print(passed)
    return 0
