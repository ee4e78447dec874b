#!/usr/bin/env python3
"""Writes RESULTS.md from the JSON files that the benchmark scripts left in
one results folder: a table per group with the program, its floor, its peer
and the ratios, the machine, and the raw runs."""
import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess
import time


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def command_output(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, timeout=30).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return ""


def machine_now():
    """What run.sh records about the machine when a run begins."""
    model = next((line.split(":", 1)[1].strip() for line in command_output(["lscpu"]).splitlines()
                  if line.startswith("Model name")), platform.processor())
    with open("/proc/meminfo") as f:
        total_kib = int(next(line for line in f if line.startswith("MemTotal")).split()[1])
    return {"CPU": model, "Cores": str(os.cpu_count()), "RAM": "%.1f GiB" % (total_kib / 2**20),
            "Kernel": platform.release(),
            "WebKitGTK": command_output(["pkg-config", "--modversion", "webkit2gtk-4.1"]),
            "GTK": command_output(["pkg-config", "--modversion", "gtk+-3.0"]),
            "Chromium": command_output(["chromium", "--version"]) or "not installed",
            "Date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")}


def machine(run):
    rows = list(run.get("machine", {}).items())
    if run.get("load_before"):
        rows.append(("Load average (1, 5, 15 min) when the run began", run["load_before"]))
    if run.get("load_after"):
        rows.append(("Load average when it ended", run["load_after"]))
    if run.get("minutes"):
        rows.append(("Duration of bench/run.sh", "%.0f min" % run["minutes"]))
    return rows or [("Machine", "not recorded")]


def ratio(value, base):
    if value is None or not base:
        return "–"
    return "%.2f×" % (value / base)


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(cell).replace("|", "\\|") for cell in row) + " |"
              for row in rows]
    return "\n".join(lines)


STARTUP_FIGURES = [
    ("load_s", "Exec to load beacon (s)", "%.3f"),
    ("frame_s", "Exec to first frame after load (s)", "%.3f"),
    ("cpu_to_load_s", "CPU time to load (s)", "%.2f"),
    ("cpu_after_load_s", "CPU time in the settle window after load (s)", "%.2f"),
    ("idle_cpu_share", "Idle CPU from 1 s after load to the settle point (cores busy)", "%.3f"),
    ("pss_mib", "PSS of the process tree (MiB)", "%.1f"),
    ("rss_mib", "RSS of the process tree (MiB)", "%.1f"),
    ("uss_mib", "USS (private pages) of the process tree (MiB)", "%.1f"),
    ("footprint_mib", "Tree footprint, each page once (MiB)", "%.1f"),
    ("processes", "Processes", "%d"),
]


def startup_section(data):
    names = data["commands"]
    summary = data["summary"]
    out = ["## 1. Start-up and memory", "",
           "%d counted runs per command (after one uncounted warm-up round), alternated in "
           "rotating order, each with fresh HOME and XDG data, cache and config folders. Memory "
           "and process count are read %.0f s after the load beacon; CPU time sums user and "
           "system time of the whole tree (program and every helper process). Figures are "
           "medians, with min–max in parentheses. Ratios are medians against the floor and against "
           "Chromium. The GL shader cache is the one thing shared across runs (warmed by the "
           "uncounted round), as on a till that has started before. PSS and USS move with "
           "whatever else on the machine maps the same libraries; the footprint, which counts "
           "each physical page of the tree once from /proc/<pid>/pagemap, does not." %
           (data["runs"], data["settle_s"]), ""]
    header = ["Figure"] + names + ["kavru-pos / floor"]
    if "chromium" in summary:
        header.append("kavru-pos / chromium")
    rows = []
    for key, label, form in STARTUP_FIGURES:
        row = [label]
        medians = {}
        for name in names:
            figure = summary.get(name, {}).get(key)
            if figure is None:
                row.append("–")
                continue
            medians[name] = figure["median"]
            row.append((form + " (" + form + "–" + form + ")") % (figure["median"], figure["min"],
                                                                  figure["max"]))
        row.append(ratio(medians.get("kavru-pos"), medians.get("floor")))
        if "chromium" in summary:
            row.append(ratio(medians.get("kavru-pos"), medians.get("chromium")))
        rows.append(row)
    out.append(table(header, rows))
    out.append("")
    def describe(name):
        settings = " ".join("%s=%s" % item for item in data.get("env", {}).get(name, {}).items())
        return "`%s`: `%s`" % (name, (settings + " " if settings else "") + " ".join(data["argv"][name]))
    out.append("Commands: " + "; ".join(describe(n) for n in names))
    for note in data.get("notes", []):
        out += ["", "Note: " + note]
    failed = {n: f for n, f in data.get("failures", {}).items() if f}
    if failed:
        out += ["", "Failed runs: " + "; ".join("%s: %s" % (n, ", ".join(f)) for n, f in failed.items())]
    return out


def startup_raw(data):
    out = ["### Raw start-up runs", ""]
    rows = []
    for name in data["commands"]:
        for index, run in enumerate(data["raw"][name], 1):
            rows.append([name, index, "%.3f" % run["load_s"],
                         "%.3f" % run["frame_s"] if run["frame_s"] else "–",
                         "%.2f" % run["cpu_to_load_s"], "%.2f" % run["cpu_after_load_s"], "%.3f" % run.get("idle_cpu_share", 0),
                         "%.1f" % run["pss_mib"], "%.1f" % run["rss_mib"], "%.1f" % run.get("uss_mib", 0),
                         "%.1f" % run.get("footprint_mib", 0), run["processes"],
                         ", ".join(run["process_names"])])
    out.append(table(["Command", "Run", "Load (s)", "Frame (s)", "CPU to load (s)",
                      "CPU after load (s)", "Idle cores busy", "PSS (MiB)", "RSS (MiB)", "USS (MiB)", "Footprint (MiB)", "Processes", "Process names"],
                     rows))
    return out


def bridge_section(data):
    out = ["## 2. Bridge round trip", "",
           "In the real web view, %d invocations per series; sequential (each awaited before the "
           "next) and burst (all issued at once, time per call = total / count). Microseconds "
           "per call, median and 99th percentile over the series' calls (burst: over %d "
           "bursts), pooled over %d launches of each program, alternated. The floor of each "
           "transport is the bare floor window answering the same transport with no bridge "
           "logic." % (data["count"], data["bursts"], data.get("rounds", 1)), ""]
    rows = []
    for entry in data["results"]:
        floor = data["floors"].get(entry["floor"])
        rows.append([entry["name"], entry["mode"], "%.1f" % entry["median_us"],
                     "%.1f" % entry["p99_us"],
                     "%.1f" % floor["median_us"] if floor else "–",
                     "%.1f" % floor["p99_us"] if floor else "–",
                     ratio(entry["median_us"], floor["median_us"] if floor else None),
                     ": ".join(entry["reply"])])
    out.append(table(["Invocation", "Mode", "Median (µs)", "p99 (µs)", "Floor median (µs)",
                      "Floor p99 (µs)", "Median / floor", "Outcome in the page"], rows))
    out += ["", "Notes: " + "; ".join(data.get("notes", [])) + ".", "",
            "Raw: median of each launch (µs) — " + "; ".join(
                "%s, %s: %s" % (entry["name"], entry["mode"],
                                ", ".join("%.0f" % v for v in entry["launch_medians_us"]))
                for entry in data["results"]) + "; floors: " + "; ".join(
                "%s: %s" % (name, ", ".join("%.0f" % v for v in floor["launch_medians_us"]))
                for name, floor in data["floors"].items())]
    if data.get("message_phase_cpu_s"):
        out += ["", "CPU seconds by process over the whole message-channel phase of each launch "
                "(series, warm-ups and bursts; the same call counts for both programs' series "
                "scaled by their number of series): " + "; ".join(
                    "%s: %s" % (name, ", ".join("%s %s" % (process, "/".join(str(v) for v in values))
                                                for process, values in per.items()))
                    for name, per in data["message_phase_cpu_s"].items())]
    return out


def core_section(data):
    out = ["## 3. Local content and admission, in process", "",
           "Google Benchmark, %s repetitions; median real time per operation. A benchmark "
           "labelled with a floor is divided by that floor's time." %
           data.get("context", {}).get("repetitions", "several"), ""]
    medians = {}
    labels = {}
    for entry in data["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            name = entry["run_name"]
            medians[name] = entry["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[entry["time_unit"]]
            labels[name] = entry.get("label", "")
    rows = []
    for name, time_ns in medians.items():
        floor = labels[name][len("floor: "):] if labels[name].startswith("floor: ") else ""
        rows.append([name, "%.0f" % time_ns, floor or "–",
                     "%.0f" % medians[floor] if floor in medians else "–",
                     ratio(time_ns, medians.get(floor))])
    out.append(table(["Benchmark", "Median (ns)", "Floor", "Floor (ns)", "Ratio"], rows))
    return out


def size_section(data):
    out = ["## 4. Size", "", "Stripped executable (a stripped copy of the built one) and its "
           "shared libraries: the direct (NEEDED) ones and every library the loader resolves, "
           "with their total file size.", ""]
    rows = []
    base = data.get("floor")
    for name, entry in data.items():
        rows.append([name, "%.1f KiB" % (entry["stripped_bytes"] / 1024),
                     len(entry["direct_libraries"]), entry["all_libraries"],
                     "%.1f MiB" % (entry["all_libraries_bytes"] / 2**20),
                     ratio(entry["stripped_bytes"], base["stripped_bytes"] if base else None)])
    out.append(table(["Program", "Stripped size", "Direct libraries", "All libraries",
                      "Libraries' size", "Size / floor"], rows))
    out += [""] + ["- `%s` needs: %s" % (name, ", ".join(entry["direct_libraries"]))
                   for name, entry in data.items() if name != "chromium"]
    return out


MODES = ("plain", "handled")


def scanner_section(data):
    names = data["commands"]
    summary = data["summary"]
    out = ["## 5. Scanner bursts", "",
           "A keyboard-wedge scanner's burst: %d codes of 13 digits and Enter typed by "
           "`xdotool key --delay %d` into the focused barcode field of the POS page "
           "(`bench/page/scanner.js`); launches of each command and mode: %d, alternated in rotating "
           "order. Plain: the field takes the digits as any input does; page-handled: its "
           "keydown listener calls preventDefault() and appends e.key. Per scan is the page's "
           "time from a scan's first keydown to its Enter (median over all scans, 90th "
           "percentile in parentheses); late is how long after xdotool typed the last key the "
           "page saw the last Enter (median of the bursts, max in parentheses; 0 means no "
           "queue). CPU is the whole tree's over the burst. Exact: every value arrived "
           "complete and in order. At rest: the tree's CPU over the last %.0f s before the "
           "first key (the field focused, the page's clock ticking) and its PSS then, the "
           "median of both modes' launches." % (data["scans"], data["delay_ms"], data["rounds"],
                                                     data.get("settle_s", 4) / 2), ""]
    base = summary.get("floor", {}).get("handled", {}).get("per_scan_ms")
    rows = []
    for name in names:
        row = [name]
        for mode in ("plain", "handled"):
            figure = summary.get(name, {}).get(mode)
            if not figure:
                row += ["–"] * 4
                continue
            row += ["%.0f (%.0f)" % (figure["per_scan_ms"], figure["per_scan_p90_ms"]),
                    "%.0f (%.0f)" % (figure["late_ms"]["median"], figure["late_ms"]["max"]),
                    "%.2f" % figure["cpu_s"], "yes" if figure["exact"] else "NO"]
        handled = summary.get(name, {}).get("handled", {}).get("per_scan_ms")
        row.append(ratio(handled, base))
        resting = [summary.get(name, {}).get(mode) for mode in MODES]
        resting = [figure for figure in resting if figure]
        row += ["%.3f" % statistics.median(f["idle_cpu_share"] for f in resting),
                "%.1f" % statistics.median(f["pss_mib"] for f in resting)] if resting else ["–"] * 2
        rows.append(row)
    out.append(table(["Command", "Plain: per scan (ms)", "Plain: late (ms)", "Plain: CPU (s)",
                      "Plain: exact", "Page-handled: per scan (ms)", "Page-handled: late (ms)",
                      "Page-handled: CPU (s)", "Page-handled: exact",
                      "Page-handled per scan / floor (compositing)",
                      "At rest before typing: cores busy", "At rest: PSS (MiB)"], rows))
    settings = ["`%s`: %s" % (n, " ".join("%s=%s" % i for i in data["env"][n].items()))
                for n in names if data["env"].get(n)]
    if settings:
        out += ["", "Settings of the variants: " + "; ".join(settings)]
    if data.get("failures"):
        out += ["", "Failed bursts: " + "; ".join(data["failures"])]
    return out


INPUT_WAYS = {
    "plain": "typed: the field takes the keys itself",
    "handled": "keydown handler, `field.value += e.key`",
    "rangetext": "keydown handler, `field.setRangeText(e.key, end, end, \"end\")`",
    "inserttext": "keydown handler, `document.execCommand(\"insertText\", false, e.key)`",
}


def scanner_input_section(data):
    """The ways a page can take scanner keys, side by side (scanner-input.json)."""
    out = ["## 5a. Scanner input: the page's ways of taking the keys", "",
           "The burst of section 5 (%d codes of 13 digits and Enter, `xdotool key --delay %d`, "
           "%d launches of each command and way, alternated) into a field that takes the keys "
           "in one of four ways. Per scan: the page's time from a scan's first keydown to its "
           "Enter, median of all scans (90th percentile). CPU per key: the tree's CPU over the "
           "burst divided by the keys typed. The floor's window size is set by "
           "`BENCH_FLOOR_SIZE`: a repaint of the whole view costs more in a larger view, one of "
           "the damaged area does not." % (data["scans"], data["delay_ms"], data["rounds"]), ""]
    keys = data["scans"] * 14
    rows = []
    for name in data["commands"]:
        for mode in data.get("modes", MODES):
            figure = data["summary"].get(name, {}).get(mode)
            if not figure:
                continue
            rows.append([name, INPUT_WAYS.get(mode, mode),
                         "%.0f (%.0f)" % (figure["per_scan_ms"], figure["per_scan_p90_ms"]),
                         "%.0f" % figure["late_ms"]["median"],
                         "%.1f" % (figure["cpu_s"] * 1000 / keys),
                         "yes" if figure["exact"] else "NO"])
    out.append(table(["Command", "Way", "Per scan (ms)", "Late (ms)", "CPU per key (ms)",
                      "Exact"], rows))
    settings = ["`%s`: %s" % (n, " ".join("%s=%s" % i for i in data["env"][n].items()))
                for n in data["commands"] if data["env"].get(n)]
    if settings:
        out += ["", "Settings of the variants: " + "; ".join(settings)]
    if data.get("failures"):
        out += ["", "Failed bursts: " + "; ".join(data["failures"])]
    return out


def scanner_raw(data):
    out = ["### Raw scanner bursts", ""]
    rows = []
    for name in data["commands"]:
        for mode, bursts in data["raw"][name].items():
            for index, burst in enumerate(bursts, 1):
                rows.append([name, mode, index,
                             ", ".join("%.0f" % v for v in burst["per_scan_ms"]),
                             "%.0f" % burst["late_ms"], "%.0f" % burst["typing_ms"],
                             ", ".join("%s %.2f" % item for item in sorted(burst["cpu_s"].items())),
                             "yes" if burst["exact"] else "NO"])
    out.append(table(["Command", "Mode", "Burst", "Per scan (ms)", "Late (ms)", "Typing (ms)",
                      "CPU by process (s)", "Exact"], rows))
    return out


def soak_section(data):
    out = ["## 6. Shift soak", "",
           "The program on the POS page for a shift: %d scans, %d ticket check-outs and %d "
           "navigations (one page per batch; scans typed by %s into the page-handled field). "
           "PSS of every process of the tree is read after each batch, and the tree's "
           "anonymous memory (unlike PSS and USS it does not move with what other programs "
           "on the machine map; – where a run did not record it). Growth is from the first "
           "sample after %s scans to the end. Goal: "
           "the tree grows less than 10%% and no process passes 512 MiB." % (
               data["scans"], data["checkouts"], data["navigations"], data["driven_by"],
               "/".join(str(r["figures"]["baseline_scans"]) for r in data["results"].values())),
           ""]
    rows = []
    for name, result in data["results"].items():
        f = result["figures"]
        rows.append([name, "%.1f" % f["baseline_pss_mib"], "%.1f" % f["end_pss_mib"],
                     "%+.1f%%" % (100 * f["growth"]),
                     "%+.1f%%" % (100 * f["anonymous_growth"]) if "anonymous_growth" in f else "–",
                     "%.1f" % f["peak_tree_pss_mib"],
                     "%s, %.1f MiB (after %d scans)" % (f["largest_process"],
                                                        f["largest_process_mib"],
                                                        f["largest_process_at_scans"]),
                     "%.1f" % f["minutes"]])
    out.append(table(["Command", "Tree PSS after the baseline (MiB)", "Tree PSS at the end (MiB)",
                      "Growth", "Anonymous growth", "Tree PSS peak (MiB)", "Largest process",
                      "Minutes"], rows))
    for name, result in data["results"].items():
        every = max(1, len(result["samples"]) // 20)
        out += ["", "`%s`, tree PSS (MiB) by scans: " % name + ", ".join(
            "%d: %.0f" % (s["scans"], s["tree_pss_mib"]) for s in result["samples"][::every])]
        if "tree_anonymous_mib" in result["samples"][0]:
            out += ["", "`%s`, tree anonymous memory (MiB) by scans: " % name + ", ".join(
                "%d: %.0f" % (s["scans"], s["tree_anonymous_mib"])
                for s in result["samples"][::every])]
    return out


SOAK_ENGINE_ROWS = (
    "`kavru-pos` is the program as shipped on the soak's page (its page scripts in every "
    "document; the table refuses the page's two listens, so no events); `kavru-pos, bridge "
    "traffic` lets the page listen and emit (the bench program's `KAVRU_BENCH_BRIDGE=traffic`: "
    "two listeners per document, one event per scan and per check-out, each delivered back); "
    "`kavru-pos, bridge left out` has no bridge at all (`KAVRU_BENCH_BRIDGE=left-out`: no page "
    "scripts, no transports); `floor, compositing off` is the bare window with the program's "
    "rendering (`WEBKIT_DISABLE_COMPOSITING_MODE=1`, `GDK_GL=disable`, "
    "`GTK_OVERLAY_SCROLLING=0`), run twice to measure the noise; `chromium` is the peer.")


def soak_engine_table(data):
    rows = []
    for name, result in data["results"].items():
        f = result["figures"]
        lows = f["lows"]
        bridge = f["bridge"]
        rows.append([name, "%.1f" % f["baseline_anonymous_mib"], "%.1f" % f["end_anonymous_mib"],
                     "%+.1f%%" % (100 * f["anonymous_growth"]),
                     "%.1f" % lows[0]["lowest_anonymous_mib"],
                     "%.1f" % lows[-1]["lowest_anonymous_mib"],
                     "%+.1f" % f["lows_growth_mib"],
                     "%+.1f" % f["lows_slope_mib_per_1000_scans"],
                     "%.1f" % f["peak_tree_pss_mib"],
                     "%d / %d" % (bridge["emitted"], bridge["delivered"])
                     if "traffic" in bridge["modes"] else "–",
                     "%.1f" % f["minutes"]])
    out = [table(["Command", "Anonymous after the baseline (MiB)", "Anonymous at the end (MiB)",
                  "Anonymous growth", "Lowest, first window (MiB)", "Lowest, last window (MiB)",
                  "Lowest points, last − first (MiB)", "Lowest points' slope (MiB per 1,000 scans)",
                  "Tree PSS peak (MiB)", "Bridge events", "Minutes"], rows)]
    for name, result in data["results"].items():
        out += ["", "`%s`, lowest tree anonymous memory (MiB) per %d scans: " % (
            name, result["figures"]["lows_window_scans"]) + ", ".join(
            "%d: %.0f" % (low["scans"], low["lowest_anonymous_mib"])
            for low in result["figures"]["lows"])]
    return out


def soak_engine_section(data, repeats=()):
    out = ["## 6a. A shift side by side with the engine", "",
           "The soak of section 6 (%d scans, %d check-outs, %d navigations, scans typed by "
           "%s), in one run, one command after another in the order of the rows. Growth is "
           "of the tree's anonymous memory: from the first sample after %s scans to the end; "
           "between the lowest points (the collector's troughs) of the first and the last "
           "%d scans; and the least-squares slope of every window's lowest point, which one "
           "window's place in the collector's cycle moves less. Bridge events: events the page "
           "emitted over the bridge / deliveries back to its listeners (– where there were "
           "none)." % (
               data["scans"], data["checkouts"], data["navigations"], data["driven_by"],
               "/".join(sorted({str(r["figures"]["baseline_scans"])
                                for r in data["results"].values()})),
               next(iter(data["results"].values()))["figures"]["lows_window_scans"]),
           "", SOAK_ENGINE_ROWS, ""]
    out += soak_engine_table(data)
    for title, repeat in repeats:
        if repeat is not None:
            out += ["", "### " + title, "", repeat.get("note", ""), ""]
            out += soak_engine_table(repeat)
    return out


CUSTOMER_WITH = "kavru-pos-e2e-customer, 2 monitors"
CUSTOMER_WITHOUT = "kavru-pos-e2e-customer, 1 monitor"


def paired_difference(data, figure):
    """`figure` of the customer build on two monitors minus on one, run by
    run within each round: (median, min, max), or None."""
    by_round = {run["round"]: run[figure] for run in data["raw"].get(CUSTOMER_WITHOUT, [])}
    values = [run[figure] - by_round[run["round"]]
              for run in data["raw"].get(CUSTOMER_WITH, []) if run["round"] in by_round]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def customer_plug_table(plugs):
    """The monitor plugged in and out under one running customer build."""
    if not plugs or not (plugs["raw"] or plugs["failure"]):
        return []
    out = ["", "### Plugging the customer's monitor in and out", "",
           "One `kavru-pos-e2e-customer` started on the cashier's monitor alone, then the "
           "customer's plugged in and out %d times in a row. Timed from the start of the RandR "
           "call that turns the output on (or off), polled every 10 ms; the window counts once "
           "it is visible with the monitor's exact geometry." % len(plugs["raw"]), ""]
    rows = []
    for figure, label in (("window_s", "plugged in → the customer window covers it"),
                          ("page_s", "plugged in → its page has loaded (load beacon)"),
                          ("gone_s", "unplugged → the window is gone")):
        found = plugs["summary"].get(figure)
        if found:
            rows.append([label, "%.0f" % (1000 * found["median"]),
                         "%.0f–%.0f" % (1000 * found["min"], 1000 * found["max"])])
    if rows:
        out.append(table(["Step", "Median (ms)", "Min–max (ms)"], rows))
    if plugs["failure"]:
        out += ["", "Stopped by a failure: %s" % plugs["failure"]]
    return out


def customer_display_section(data):
    """customer-display.json: the customer display's memory cost."""
    summary = data["summary"]
    settle = data["settle"]
    unsettled = sum(not run["settled"] for runs in data["raw"].values() for run in runs)
    out = ["## 7. Customer display", "",
           "%d counted runs per command (after one uncounted warm-up round), alternated in "
           "rotating order on one Xorg server with the dummy driver under openbox: the cashier's "
           "monitor %dx%d, the customer's %dx%d right of it, plugged in or out with RandR before "
           "each run. Main page: the bench's POS page at `/`; customer page: `/customer.html` "
           "(`bench/page/customer.html`, the ticket as the customer sees it), which the "
           "customer build shows on the second monitor in a web view related to the main one. "
           "Memory is read once every page of the run sent its load beacon and the tree's PSS "
           "settled: from %.0f s after the later beacon, one read every %.0f s until %d in a row "
           "lie within %.0f%% (bounded at %.0f s; %d run(s) hit the bound). Medians, with min–max "
           "in parentheses; processes: the whole tree (web processes in parentheses). Run on "
           "%s, load average %s before and %s after." % (
               data["runs"], *data["cashier_monitor"], *data["customer_monitor"],
               settle["first_read_s"], settle["interval_s"], settle["reads"],
               100 * settle["within"], settle["bound_s"], unsettled, data["date"],
               data["load_before"], data["load_after"]), ""]

    def cell(name, figure, form="%.1f"):
        found = summary.get(name, {}).get(figure)
        if found is None:
            return "–"
        return (form + " (" + form + "–" + form + ")") % (found["median"], found["min"],
                                                           found["max"])

    rows = []
    for name in data["commands"]:
        processes = summary.get(name, {}).get("processes")
        web = summary.get(name, {}).get("web_processes")
        rows.append(["`%s`" % name, cell(name, "pss_mib"), cell(name, "footprint_mib"),
                     "%d (%d)" % (processes["median"], web["median"]) if processes else "–"])
    out.append(table(["Command", "PSS of the tree (MiB)", "Footprint, each page once (MiB)",
                      "Processes (web)"], rows))
    differences = []
    for figure, label in (("pss_mib", "PSS"), ("footprint_mib", "footprint")):
        paired = paired_difference(data, figure)
        with_, without = (summary.get(n, {}).get(figure) for n in (CUSTOMER_WITH, CUSTOMER_WITHOUT))
        if paired and with_ and without:
            differences.append("%s %+.1f MiB (of the medians; paired within each round: "
                               "median %+.1f, %+.1f to %+.1f)" % (
                                   label, with_["median"] - without["median"], *paired))
    if differences:
        out += ["", "The second window and its page (`%s` − `%s`): %s. Not measured: the "
                "same window with a web view of its own instead of a related one, as the program "
                "has no setting for it." % (CUSTOMER_WITH, CUSTOMER_WITHOUT,
                                            "; ".join(differences))]
    out += ["", "`kavru-pos-e2e` carries more test hooks than `kavru-pos-e2e-customer` (the load "
            "and gesture probes in every page, the shell's reports): what it adds over the "
            "customer build on one monitor is theirs, not the customer display's."]
    by_process = []
    for name in (CUSTOMER_WITH, CUSTOMER_WITHOUT):
        runs = data["raw"].get(name, [])
        processes = sorted({p for run in runs for p in run["pss_by_process_mib"]})
        if runs:
            by_process.append("`%s`: %s" % (name, ", ".join(
                "%s %.1f" % (p, statistics.median(run["pss_by_process_mib"].get(p, 0)
                                                  for run in runs)) for p in processes)))
    if by_process:
        out += ["", "Median PSS by process (MiB): " + "; ".join(by_process) + "."]
    out += customer_plug_table(data.get("plugs"))

    def describe(name):
        settings = " ".join("%s=%s" % item for item in data["env"].get(name, {}).items())
        return "`%s`: `%s`" % (name, (settings + " " if settings else "") +
                               " ".join(data["argv"][name]))
    out += ["", "Commands: " + "; ".join(describe(n) for n in data["commands"])]
    failed = {n: f for n, f in data.get("failures", {}).items() if f}
    if failed:
        out += ["", "Failed runs: " + "; ".join("%s: %s" % (n, ", ".join(f))
                                                 for n, f in failed.items())]
    return out


def receipt_section(data):
    """receipt.json: a 40-line receipt page printed each way, a kitchen ticket
    by print_html, and the two on two printers at once, to the last byte at a
    loopback stand-in printer (or to the job accepted)."""
    out = ["## 8. Receipt printing", "",
           "The same 40-line receipt page each way, every row its median over the runs (ms). "
           "The clock starts on the bench's side just before it hands the page its script (for "
           "the hidden frame, just before the frame's print() call, the copy into the frame "
           "left out) and stops when the stand-in printer has taken the last byte, or, for "
           "\"job accepted\", when the page's print() promise settles. The driver queue's "
           "\"printer\" takes PDF; a raw queue and a port-9100 printer take the program's "
           "ESC/POS raster. Chromium is `chromium --kiosk --kiosk-printing`, the driver queue "
           "its default printer (LPDEST), on the same print server, display and page.", "",
           "The kitchen rows are a restaurant's build: a shop settings file names a `receipt` "
           "printer (80 mm) and a `kitchen` printer (58 mm), each a port-9100 stand-in of its "
           "own. The kitchen ticket (a heading, 6 order lines and a picture from the POS origin) "
           "is printed by `plugin:printer|print_html` on `kitchen`. \"At once\" starts the "
           "receipt's window.print() and the ticket's print_html in the same task; \"one after "
           "the other\" awaits the receipt's print() before it calls print_html; each printer's "
           "time stops at its own last byte, and \"until both\" at the later of the two. "
           "Chromium's row for the ticket prints the same HTML as a page of the same origin.",
           ""]
    rows = []
    for name, entry in data.items():
        runs = ", ".join("%.0f" % v for v in entry.get("runs_ms", []))
        median = "%.1f" % entry["median_ms"] if "median_ms" in entry else "–"
        rows.append([name, median, runs or "–", entry.get("detail") or entry.get("outcome", "")])
    out.append(table(["Path", "Median (ms)", "Runs (ms)", "Printed, or what happened"], rows))
    out += ["", "The driver queue's backend asks the printer for its supply levels over SNMP "
            "before it connects, and the stand-in never answers: every job through that queue "
            "waits about 4 s for the query to time out, whoever sent it (`lp` too). The rows "
            "through the same queue without the query (`?snmp=false` on its device address) "
            "show the rest of the path."]
    return out


DEVICE_READ_GOAL_MS = 5
SCAN_EVENT_GOAL_MS = 10


def spread_cell(figure, form="%.2f"):
    """A spread of devices.json: median (10th–90th percentile)."""
    return (form + " (" + form + "–" + form + ")") % (figure["median_ms"], figure["p10_ms"],
                                                       figure["p90_ms"])


def devices_section(data):
    """devices.json: the counter's scale and scanner on pseudo-terminal
    stand-ins, timed from the page and against the stand-ins' own times."""
    step = data["page_clock_step_ms"]
    out = ["## 9. The counter's devices", "",
           "One `kavru-pos-e2e-receipt` with a shop settings file naming a Toledo 8217 scale "
           "(9600 baud, 7E1), a scanner in serial mode and a device `echo`, each a "
           "pseudo-terminal stand-in (`bench/drivers/devices.py`); run on %s, load average %s "
           "before and %s after. The page's clock (performance.now(), Date.now()) steps by "
           "%.0f ms: a single time by it is within %.0f ms, a median of such times is a whole "
           "or half step, and their mean over many reads, whose start falls anywhere within a "
           "step, is the finer figure. Median (10th–90th percentile), ms." % (
               data["date"], data["load_before"], data["load_after"], step, step), "",
           "### Weight read", "",
           "%d reads (after %d uncounted), 10 ms apart, each `invoke('plugin:scale|read')` "
           "to its answer timed by the page; the stand-in answers `W` with `STX 01.234 CR`, at "
           "once or a byte every %.2f ms (9600 baud's pace, on a fixed schedule). The floor: "
           "the stand-in's own time from the request's arrival to the reply's last byte written "
           "(its clock), and a bare round trip from Python through a second stand-in of the "
           "same kind (`W` written to its slave, read back to CR). Over the floor: the page's "
           "time less the stand-in's, read by read. The way out (page to the request's arrival) "
           "and back (reply written to the answer on the page) are on the wall clock, the page's "
           "Date.now() taken down to its step: the way out reads up to %.0f ms long, the way "
           "back up to %.0f ms short (so it may show below zero)." % (
               data["reads"], data["warm_up"], data["baud_9600_gap_ms"], step, step), ""]
    rows = []
    for name, series in data["weight"].items():
        over = series["page_minus_stand_in_ms"]
        met = over["median_ms"] < DEVICE_READ_GOAL_MS and over["mean_ms"] < DEVICE_READ_GOAL_MS
        rows.append([name, spread_cell(series["page_ms"], "%.1f"),
                     "%.2f" % series["page_ms"]["mean_ms"],
                     spread_cell(series["stand_in_reply_ms"]),
                     spread_cell(series["bare_pty_round_trip_ms"]),
                     "%s; mean %.2f" % (spread_cell(over), over["mean_ms"]),
                     spread_cell(series["way_out_ms"]), spread_cell(series["way_back_ms"]),
                     "yes" if met else "NO"])
    bridge = data["bridge_round_trip_ms"]
    rows.append(["no device: `plugin:device|list`, the bridge's own round trip",
                 spread_cell(bridge, "%.1f"), "%.2f" % bridge["mean_ms"]] + ["–"] * 6)
    out.append(table(["Scale's reply", "Page: read to answer", "Page: mean",
                      "Floor: the stand-in's own reply", "Floor: bare pty round trip",
                      "Over the floor (page − stand-in)", "Way out", "Way back",
                      "Under %d ms over the floor" % DEVICE_READ_GOAL_MS], rows))
    scan = data["scan_to_event"]
    wall, echoed = scan["by_wall_clocks_ms"], scan["echoed_back_by_one_clock_ms"]
    out += ["", "### Scan to event", "",
            "%d codes of 13 digits and CR, %.0f ms apart, written by the scanner stand-in. By "
            "the wall clocks: the stand-in's time.time() just before its write to the page's "
            "Date.now() in its listener of the `scanner` event (taken down to the step, so up "
            "to %.0f ms short). From above, on one clock: the listener writes the code back at "
            "once to the device `echo` (`plugin:device|write`), and the bench's monotonic "
            "clock runs from the scan's write to the echo's last byte at its stand-in: the "
            "scan's way plus a write's way out." % (data["scans"], data["scan_gap_ms"], step), "",
            table(["Figure", "Median (p10–p90)", "Mean", "Max",
                   "Under %d ms" % SCAN_EVENT_GOAL_MS],
                  [["scan written → `scanner` event on the page (wall clocks)",
                    spread_cell(wall), "%.2f" % wall["mean_ms"], "%.2f" % wall["max_ms"],
                    "yes" if wall["median_ms"] + step < SCAN_EVENT_GOAL_MS else "NO"],
                   ["scan written → the page's echo at the stand-in (one clock, a bound from "
                    "above)", spread_cell(echoed), "%.2f" % echoed["mean_ms"],
                    "%.2f" % echoed["max_ms"],
                    "yes" if echoed["median_ms"] < SCAN_EVENT_GOAL_MS else "NO"]])]
    rate = data["scanner_rate"]
    out += ["", "### Scans per second before one is lost", "",
            "Bursts of N codes (13 digits and CR), each code its own write on a fixed schedule "
            "at the rate asked, or unpaced: the whole burst in one write, as fast as the "
            "pseudo-terminal takes it. A rate's larger bursts are left out once one of its "
            "bursts lost a code, and a paced burst longer than 30 s is not sent. Reached the "
            "page: codes heard by the page's `scanner` listener, waited for until the burst's "
            "last code came (or 10 s more); in order: how many from the first arrived as sent. "
            "The page's rate: codes over the time from the first write to the last event; late: "
            "the last event after the last write (wall clocks, up to %.0f ms short)." % step, ""]
    rows = []
    for entry in data["bursts"]:
        asked = entry["rate_asked"]
        rows.append(["%d (%g×)" % (asked, asked / rate) if asked else "unpaced (one write)",
                     "%.0f" % entry["rate_sent"] if entry["rate_sent"] else "–", entry["codes"],
                     entry["reached_page"], entry["in_order_from_first"],
                     "%d (first %s)" % (entry["lost"], entry["first_lost"]) if entry["lost"]
                     else "0",
                     "%d" % entry["rate_reached_page"] if entry["rate_reached_page"] else "–",
                     "%.1f" % entry["last_event_after_last_write_ms"]
                     if entry["last_event_after_last_write_ms"] is not None else "–",
                     "yes" if entry["exact"] else "NO"])
    out.append(table(["Rate asked (codes/s; × a scanner's %d)" % rate, "Sent (codes/s)", "Codes",
                      "Reached the page", "In order", "Lost", "The page's rate (codes/s)",
                      "Late (ms)", "Exact"], rows))
    best = data["highest_rate_without_loss"]
    if best is None:
        said = "a code was lost already at a scanner's %d a second" % rate
    elif best["rate_asked"] is None:
        fastest = max((e["rate_reached_page"] or 0) for e in data["bursts"]
                      if e["rate_asked"] is None)
        said = ("every rate asked, and unpaced, in bursts up to %d codes: the page kept up with "
                "the pseudo-terminal itself (up to %d codes a second reached it)" % (
                    best["largest_burst"], fastest))
    else:
        said = "%d codes a second (%g× a scanner's), bursts up to %d codes" % (
            best["rate_asked"], best["rate_asked"] / rate, best["largest_burst"])
    tenfold = [e for e in data["bursts"] if e["rate_asked"] == 10 * rate]
    out += ["", "Highest rate with no code lost: %s. At ten times a scanner's speed: %s." % (
        said, "no loss" if tenfold and all(e["exact"] for e in tenfold)
        else "not measured" if not tenfold else "LOSS")]
    return out


STORE_NAMES = {"indexeddb": "IndexedDB, reported once the transaction completed",
               "localstorage": "localStorage, reported once setItem returned"}


def storage_section(data):
    """storage.json: sales recorded offline, the program and every process it
    started SIGKILLed at once, what the store held at the next start."""
    out = ["## 10. Offline sales through a kill", "",
           "The page `tests/e2e/pages/storage/sales.html` records sales one after the other "
           "(a sale of four lines, %d ms between one stored and the next begun) and reports each "
           "to the server once its store says it has it; when %s were reported, the program and "
           "every process it started are SIGKILLed at once (the process group, then each "
           "process of the tree: a power cut or the out-of-memory killer), it is started again "
           "on the same data folder and the page lists what the store holds "
           "(`bench/drivers/storage.py`; kavru-pos is the end-to-end program, whose address "
           "can be the loopback page; Chromium is `chromium --app=... --user-data-dir=...` "
           "with the start-up bench's flags). %d rounds per program and store, alternated; "
           "run on %s pinned to cores %s (`taskset`), load average %s before and %s after. "
           "Ages are from the sale's report reaching the server to the kill." % (
               data["pace_ms"], " or ".join(str(n) for n in data["sales"]), data["rounds"],
               data["date"],
               cores(data["cpus"]), data["load_before"], data["load_after"]), ""]
    rows = []
    for program in data["programs"]:
        for store, every_run in data["raw"].get(program, {}).items():
            for sales in data["sales"]:
                runs = [r for r in every_run if r["sales"] == sales]
                if runs:
                    rows.append(storage_row(program, store, sales, runs))
    out.append(table(["Program", "Store", "Sales before the kill", "Rounds",
                      "Sales lost per round, median (min–max)", "Lost of all reported",
                      "Oldest sale lost (ms before the kill)",
                      "Newest sale kept (ms before the kill)"], rows))
    out += ["", storage_summary(data)]
    out += ["Note: %s." % note for note in data.get("notes", [])]
    for failure in data.get("failures", []):
        out.append("A round that failed: %s." % failure)
    return out


def storage_summary(data):
    """One sentence per program: what its IndexedDB and its localStorage lost."""
    said = []
    for program in data["programs"]:
        stores = data["raw"].get(program, {})
        idb = [r for r in stores.get("indexeddb", [])]
        local = [r for r in stores.get("localstorage", [])]
        if not idb or not local:
            continue
        idb_lost = sum(r["lost"] for r in idb)
        oldest = [r["oldest_lost_ms"] for r in local if r["oldest_lost_ms"] is not None]
        said.append("%s lost %s of %d completed IndexedDB transactions; of localStorage, at "
                    "most %d sales a round, %s" % (
                        program, "none" if not idb_lost else "%d" % idb_lost,
                        sum(r["reported"] for r in idb), max(r["lost"] for r in local),
                        "the oldest reported %.0f ms before the kill" % max(oldest) if oldest
                        else "none"))
    return "What survives: " + "; ".join(said) + "." if said else ""


def storage_row(program, store, sales, runs):
    lost = [r["lost"] for r in runs]
    oldest = [r["oldest_lost_ms"] for r in runs if r["oldest_lost_ms"] is not None]
    newest = [r["newest_kept_ms"] for r in runs if r["newest_kept_ms"] is not None]
    return [program, STORE_NAMES.get(store, store), sales, len(runs),
            "%d (%d–%d)" % (statistics.median(lost), min(lost), max(lost)),
            "%d of %d" % (sum(lost), sum(r["reported"] for r in runs)),
            "%.0f" % max(oldest) if oldest else "none lost",
            "%.0f" % min(newest) if newest else "none kept"]


def cores(cpus):
    """A list of core numbers as a range when it is one."""
    if cpus and cpus == list(range(cpus[0], cpus[-1] + 1)):
        return "%d-%d" % (cpus[0], cpus[-1])
    return ",".join(str(c) for c in cpus)


FLEET_FIGURES = [("load_s", "Exec to load beacon (ms)"),
                 ("frame_s", "Exec to first frame after load (ms)"),
                 ("cpu_to_load_s", "CPU time to load (ms)")]


def ms_spread(figure):
    return "%.1f (%.1f–%.1f; %.1f–%.1f)" % tuple(1000 * figure[k] for k in (
        "median", "p10", "p90", "min", "max"))


def fleet_settings_section(data, micro):
    """fleet-settings.json: a fleet build reading its settings file against
    the same settings compiled in; till-settings.json: the read and parse
    alone, in process (Google Benchmark)."""
    out = ["## 11. The fleet build's settings file at start", "",
           "The bench program of a fleet build (`-DKAVRU_FLEET=ON`) reading "
           "`%s` from a root-owned folder (`KAVRU_BENCH_TILL_SETTINGS`, in place of "
           "/etc/kavru-pos/shop.conf), against that of a build with the same file compiled in "
           "(`-DKAVRU_SHOP_SETTINGS`), one source tree, both loading the start-up bench's page "
           "(`bench/drivers/fleet_settings.py`, timed as section 1 by `startup.run_once`). "
           "%d counted rounds, each one run of both in alternating order, after one uncounted "
           "round; fresh data folders each run. Run on %s pinned to cores %s (`taskset`), "
           "load average %s before and %s after. Median (10th–90th percentile; min–max), ms; "
           "the difference is fleet less compiled in, round by round, its median with a 95%% "
           "interval from resampling the rounds." % (
               data["settings"], data["runs"], data["date"], cores(data["cpus"]),
               data["load_before"], data["load_after"]), ""]
    rows = []
    for figure, title in FLEET_FIGURES:
        if figure not in data["summary"]:
            continue
        by = data["summary"][figure]
        diff = data["fleet_minus_compiled"][figure]
        rows.append([title, ms_spread(by[data["commands"][0]]),
                     ms_spread(by[data["commands"][1]]),
                     "%+.1f [%+.1f, %+.1f]" % tuple(1000 * diff[k] for k in (
                         "median", "ci95_low", "ci95_high"))])
    out.append(table(["Figure"] + data["commands"] + ["Difference, median [95% interval]"],
                     rows))
    load = data["fleet_minus_compiled"].get("load_s")
    if load:
        spans_zero = load["ci95_low"] <= 0 <= load["ci95_high"]
        out += ["", "To the load beacon the file costs %+.1f ms, an interval of %+.1f to %+.1f ms "
                "that %s: %s." % (
                    1000 * load["median"], 1000 * load["ci95_low"], 1000 * load["ci95_high"],
                    "holds zero" if spans_zero else "does not hold zero",
                    "nothing measurable at this resolution" if spans_zero
                    else "a measurable cost")]
    if micro:
        repetitions = {entry.get("repetitions") for entry in micro["benchmarks"]} - {None}
        out += ["", "In process, the work the fleet build's start does more (Google Benchmark, "
                "%s repetitions, median real time; `bench-core --benchmark_filter=TillSettings`; "
                "the in-memory context parses the text as the fleet build does, so the two "
                "contexts differ by the read alone):"
                % (repetitions.pop() if len(repetitions) == 1 else "several"), ""]
        rows = []
        for entry in micro["benchmarks"]:
            if entry.get("aggregate_name") == "median":
                scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[entry["time_unit"]]
                rows.append([entry["run_name"], "%.1f" % (entry["real_time"] * scale)])
        out.append(table(["Benchmark", "Median (µs)"], rows))
    return out


def update_restart_section(data):
    """update-restart.json: an update restart against a plain restart."""
    out = ["## 13. An update restart", "",
           "A fleet till the page told no sale is open, whose program a copy put in its place "
           "replaced as a package manager replaces it (`bench/drivers/update_restart.py`, the "
           "fleet test program with its pauses at zero): from the till's decision to restart "
           "(its own report, on CLOCK_MONOTONIC) to the sale's page loaded again with its "
           "stored data, against a plain restart of the program (SIGTERM, its end, a new start "
           "on the same data folder, whose start page steps on to the sale's page). %d rounds "
           "each, alternated, the first uncounted; run on %s pinned to cores %s, load average "
           "%s before and %s after. The user unit's `RestartSec=2s` is in neither figure." % (
               len(data["runs"]["update restart"]), data["date"], cores(data["cpus"]),
               data["load_before"], data["load_after"]), ""]
    rows = []
    plain = data["median_s"]["plain restart"]
    for name in ("update restart", "plain restart"):
        rows.append([name, "%.3f (%.3f–%.3f)" % (data["median_s"][name], data["min_s"][name],
                                                 data["max_s"][name]),
                     ratio(data["median_s"][name], plain)])
    out.append(table(["Restart", "Back on the sale's page (s), median (min–max)",
                      "Against a plain restart"], rows))
    return out


def record(folder, moment):
    """run.json: the machine, and its load average when the run begins and ends
    (a busy machine makes absolute times noisy; the ratios are side by side)."""
    path = os.path.join(folder, "run.json")
    with open("/proc/loadavg") as f:
        load_average = ", ".join(f.read().split()[:3])
    if moment == "begin":
        run = {"machine": machine_now(), "load_before": load_average, "began": time.time()}
    else:
        run = load(folder, "run.json")
        run.update(load_after=load_average, minutes=(time.time() - run["began"]) / 60)
    with open(path, "w") as f:
        json.dump(run, f, indent=1)


PHASE_NAMES = [("exec>navigation_start", "exec → navigation start"),
               ("navigation_start>first_request", "→ first request at the server"),
               ("first_request>response_end", "→ response end"),
               ("response_end>dom_content_loaded", "→ DOMContentLoaded"),
               ("dom_content_loaded>load", "→ load"),
               ("load>frame", "→ first frame after load")]


def phases_section(data, profile):
    """Start-up cut into phases (phases.py) on each set of cores, with the
    commands side by side, and each phase's CPU by process (phase_profile.py)."""
    names = data["commands"]
    out = ["## 12. Start-up phases: the first frame on two and four cores", "",
           "%d counted runs per command and set of cores (after one uncounted warm-up round), "
           "alternated; each command pinned with `taskset -c` to the cores named, the driver, "
           "its page server and Xvfb on cores %s. Phase boundaries, all on the driver's "
           "monotonic clock: exec; the page's time origin (navigation start); the server's own "
           "receive time of the page; Navigation Timing's responseEnd, "
           "domContentLoadedEventStart and loadEventStart; the first frame after load (two "
           "animation frames after the load event, the page's own time). The first-frame and "
           "load rows are the beacons' arrival at the server, as in section 1. Medians in ms, "
           "min–max in parentheses; footprint read %.0f s after load as in section 1.%s" %
           (data["runs"], data.get("driver_cpus", "13,14"), data["settle_s"],
            " Run on %s%s, not in the run of the Machine table when run by hand." % (
                data["date"], ", load average %s before and %s after" % (
                    ", ".join("%.2f" % v for v in data["load_before"]),
                    ", ".join("%.2f" % v for v in data["load_after"]))
                if data.get("load_before") else "")
            if data.get("date") else ""), ""]
    for label, cpus in data["cpu_sets"].items():
        summary = data["summary"].get(label, {})
        shown = [n for n in names if n in summary]
        out += ["### %s cores (%s)" % (label, cpus), ""]
        header = ["Phase (ms)"] + shown
        if "chromium" in summary:
            header.append("kavru-pos / chromium")
        rows = []

        def cells(key, scale, form):
            row = [summary[n][key] for n in shown]
            found = [(form % (f["median"] * scale)) + (" (" + form + "–" + form + ")") % (
                f["min"] * scale, f["max"] * scale) for f in row]
            if "chromium" in summary:
                found.append(ratio(summary["kavru-pos"][key]["median"],
                                   summary["chromium"][key]["median"])
                             if "kavru-pos" in summary else "–")
            return found

        for key, label_text in PHASE_NAMES:
            rows.append([label_text] + cells("phase:" + key, 1000, "%.0f"))
        rows.append(["**Exec to first frame (beacon)**"] + cells("frame_s", 1000, "%.0f"))
        rows.append(["Exec to load (beacon)"] + cells("load_s", 1000, "%.0f"))
        rows.append(["CPU time to load (s)"] + cells("cpu_to_load_s", 1, "%.2f"))
        rows.append(["Tree footprint, each page once (MiB)"] + cells("footprint_mib", 1, "%.1f"))
        out += [table(header, rows), ""]

    def describe(name):
        settings = " ".join("%s=%s" % item for item in data.get("env", {}).get(name, {}).items())
        return "`%s`: `%s`" % (name, (settings + " " if settings else "") + " ".join(data["argv"][name]))
    out.append("Commands: " + "; ".join(describe(n) for n in names))
    if data.get("failures"):
        out += ["", "Failed runs: " + "; ".join(data["failures"])]
    if profile:
        out += ["", "### Where each phase's CPU goes", "",
                "CPU time (ms, median of %d runs) of each process within each phase, from the "
                "threads' own run times (`/proc/<pid>/task/<tid>/schedstat`) read every %.0f ms "
                "while the runs go; the X server's counts too. Process names are the kernel's: "
                "WebKitWebProces is the web process, WebKitNetworkPr the network process, "
                "kavru-pos-bench and bench-floor-win the UI processes; all of Chromium's "
                "processes show as chromium." % (profile["runs"], profile["interval_s"] * 1000), ""]
        for label, by_name in profile["summary"].items():
            header = ["Phase"] + ["%s (%s cores): length / CPU by process" % (n, label)
                                  for n in by_name]
            rows = []
            for key, label_text in PHASE_NAMES:
                row = [label_text]
                for name, phases in by_name.items():
                    phase = phases.get(key)
                    if not phase:
                        row.append("–")
                        continue
                    per_process = {}
                    for thread, figure in phase["cpu_s"].items():
                        process = thread.split("/", 1)[0]
                        per_process[process] = per_process.get(process, 0.0) + figure["median"]
                    spent = ", ".join("%s %.0f" % (p, v * 1000) for p, v in
                                      sorted(per_process.items(), key=lambda kv: -kv[1])
                                      if v >= 0.001)
                    row.append("%.0f / %s" % (phase["length_s"]["median"] * 1000, spent or "0"))
                rows.append(row)
            out += [table(header, rows), ""]
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--results", required=True)
    parser.add_argument("--output")
    parser.add_argument("--notes", help="a Markdown file appended under Findings")
    parser.add_argument("--record", choices=("begin", "end"),
                        help="record the machine and its load in run.json instead of writing")
    args = parser.parse_args()
    if args.record:
        return record(args.results, args.record)
    run = load(args.results, "run.json") or {}
    out = ["# Benchmark results", "",
           "Written by `bench/run.sh` from the raw JSON files in `bench/results/` "
           "(`python3 bench/drivers/report.py --results bench/results --notes bench/docs/FINDINGS.md "
           "--output bench/docs/RESULTS.md` writes it again from them). The floor is the bare "
           "reference window (`bench/programs/floor_window.cpp`: one GTK window, one web view, "
           "defaults); the peer is `chromium --app`. Runs are alternated so that the ratios "
           "are measured side by side.", "",
           "## Machine", "", table(["", ""], machine(run)), ""]
    startup = load(args.results, "startup.json")
    bridge = load(args.results, "bridge.json")
    core = load(args.results, "core.json")
    size = load(args.results, "size.json")
    scanner = load(args.results, "scanner.json")
    scanner_input = load(args.results, "scanner-input.json")
    soak = load(args.results, "soak.json")
    soak_engine = load(args.results, "soak-engine.json")
    customer_display = load(args.results, "customer-display.json")
    receipt = load(args.results, "receipt.json")
    devices = load(args.results, "devices.json")
    storage = load(args.results, "storage.json")
    fleet_settings = load(args.results, "fleet-settings.json")
    till_settings = load(args.results, "till-settings.json")
    phases = load(args.results, "phases.json")
    update = load(args.results, "update-restart.json")
    phase_profile = load(args.results, "phase-profile.json")
    soak_repeats = (("The first run", load(args.results, "soak-engine-first.json")),
                    ("The bridge's share, again", load(args.results, "soak-engine-bridge.json")))
    for data, section in ((startup, startup_section), (bridge, bridge_section),
                          (core, core_section), (size, size_section),
                          (scanner, scanner_section), (scanner_input, scanner_input_section),
                          (soak, soak_section),
                          (soak_engine, lambda data: soak_engine_section(data, soak_repeats)),
                          (customer_display, customer_display_section),
                          (receipt, receipt_section), (devices, devices_section),
                          (storage, storage_section),
                          (fleet_settings,
                           lambda data: fleet_settings_section(data, till_settings)),
                          (phases, lambda data: phases_section(data, phase_profile)),
                          (update, update_restart_section)):
        if data is not None:
            out += section(data) + [""]
    if args.notes and os.path.exists(args.notes):
        with open(args.notes) as f:
            out += [f.read().rstrip(), ""]
    if startup is not None:
        out += startup_raw(startup) + [""]
    if scanner is not None:
        out += scanner_raw(scanner) + [""]
    with open(args.output, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
