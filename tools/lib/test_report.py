#!/usr/bin/env python3
"""The report of one build's ctest run for tools/test, read from ctest's JUnit file.

Usage: test_report.py PRESET TESTS_JSON JUNIT_XML COUNTS_FILE

TESTS_JSON is "ctest --show-only=json-v1" of the build: every test and its labels, the suite
of a test being its first label ("other" without one). JUNIT_XML is the run's "--output-junit"
file. Prints a line per suite ("release e2e: 12 passed, 0 failed, 1 skipped") in the order of
the suites' first tests, then every failure with its whole output, then why each skipped test
was skipped; writes "PASSED FAILED SKIPPED" into COUNTS_FILE. A test of the list that the file
does not hold (ctest stopped early, or wrote no file) counts as failed, and so does one that
ctest could not run (a missing program); a skip is a test that said so itself (gtest's
"[  SKIPPED ]", a SKIP_RETURN_CODE) or one disabled in the build.
"""
import json
import sys
import xml.etree.ElementTree as ElementTree

SKIP_MESSAGES = ("SKIP_REGULAR_EXPRESSION_MATCHED", "SKIP_RETURN_CODE")


def short_name(name):
    """A test's name without the value that gtest_discover_tests appends ("  # GetParam() = ")."""
    return name.split("  # ", 1)[0]


def suites_of(tests_json):
    """The suite of each test by its name, and the suites in the order of their first tests."""
    with open(tests_json, encoding="utf-8") as listing:
        tests = json.load(listing)["tests"]
    suite_of = {}
    order = []
    for test in tests:
        labels = [p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"]
        suite = labels[0][0] if labels and labels[0] else "other"
        suite_of[test["name"]] = suite
        if suite not in order:
            order.append(suite)
    return suite_of, order


def results_of(junit_xml):
    """Each test case of the JUnit file by its name: its status, skip message, time and output."""
    try:
        root = ElementTree.parse(junit_xml).getroot()
    except (OSError, ElementTree.ParseError):
        return {}
    results = {}
    for case in root.iter("testcase"):
        skipped = case.find("skipped")
        output = case.find("system-out")
        results[case.get("name")] = {
            "status": case.get("status", ""),
            "skip": skipped.get("message", "") if skipped is not None else "",
            "time": float(case.get("time", "0") or 0),
            "output": (output.text or "") if output is not None else "",
        }
    return results


def outcome(result):
    """passed, failed or skipped, and for a failure what ctest said when it did not run it."""
    if result["status"] == "run":
        return "passed", ""
    if result["status"] == "disabled":
        return "skipped", ""
    if result["status"] == "notrun" and result["skip"].startswith(SKIP_MESSAGES):
        return "skipped", ""
    if result["status"] == "notrun":
        return "failed", "not run: " + (result["skip"] or "no reason given")
    return "failed", "failed after %.1f s" % result["time"]


def skip_reason(result):
    """Why a test was skipped: gtest's lines between "...: Skipped" and "[  SKIPPED ]" joined,
    else the last line the test printed."""
    if result["status"] == "disabled":
        return "disabled in the build"
    lines = result["output"].splitlines()
    reason, taking = [], False
    for line in lines:
        if line.startswith("[  SKIPPED ]"):
            break
        if taking:
            reason.append(line)
        if line.endswith(": Skipped"):
            taking = True
    if not reason:
        reason = [line for line in lines if line.strip()][-1:]
    return " ".join(reason) if reason else "no reason given"


def main():
    preset, tests_json, junit_xml, counts_file = sys.argv[1:5]
    suite_of, order = suites_of(tests_json)
    results = results_of(junit_xml)
    counts = {suite: {"passed": 0, "failed": 0, "skipped": 0, "missing": 0} for suite in order}
    failures, skips = [], []
    for name, suite in suite_of.items():
        result = results.get(name)
        if result is None:
            counts[suite]["missing"] += 1
            counts[suite]["failed"] += 1
            continue
        kind, how = outcome(result)
        counts[suite][kind] += 1
        if kind == "failed":
            failures.append((name, how, result))
        elif kind == "skipped":
            skips.append((name, result))
    for suite in order:
        count = counts[suite]
        if count["missing"]:
            print("%s %s: %d tests gave no result" % (preset, suite, count["missing"]))
        print("%s %s: %d passed, %d failed, %d skipped"
              % (preset, suite, count["passed"], count["failed"], count["skipped"]))
    for name, how, result in failures:
        print("---- FAILED (%s): %s (%s); its output:" % (how, short_name(name), preset))
        sys.stdout.write(result["output"])
        if result["output"] and not result["output"].endswith("\n"):
            print()
        print("---- end of %s" % short_name(name))
    for name, result in skips:
        print("  skipped %s (%s): %s" % (short_name(name), preset, skip_reason(result)))
    totals = [sum(count[kind] for count in counts.values())
              for kind in ("passed", "failed", "skipped")]
    with open(counts_file, "w", encoding="utf-8") as out:
        out.write("%d %d %d\n" % tuple(totals))


if __name__ == "__main__":
    main()
