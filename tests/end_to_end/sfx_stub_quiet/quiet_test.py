"""Quiet runs (-q) of the Windows stub under headless Wine."""

import glob
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sfx_support"))
import sfx_support as s  # noqa: E402


def extracts_a_whole_tree(tools):
    source = s.sample_tree(tools.folder("source"))
    plain = s.zip_tree(source, tools.path("plain.zip"))
    expected_legacy = s.with_legacy_entries(tools, plain, tools.path("tree.zip"))
    sfx = tools.make_sfx(tools.path("tree.zip"), tools.path("tree.exe"))
    out = tools.folder("out")
    result = tools.run_sfx(sfx, cwd=out)
    assert result.returncode == s.EXIT_DONE, "exit code %d" % result.returncode
    legacy = os.path.join(out, "legacy")
    s.assert_legacy_files(out, expected_legacy)
    shutil.rmtree(legacy)
    s.assert_same_tree(source, out)


def destination_case(option, where):
    """The setting option leads the extraction to the folder where(tools)
    names (a function, since some folders lie in the Wine prefix)."""
    def case(tools):
        top = s.unique_name("destination")
        archive = s.one_file_zip(tools.path("one.zip"), top)
        sfx = tools.make_sfx(archive, tools.path("one.exe"), option(tools))
        cwd = tools.folder("cwd")
        result = tools.run_sfx(sfx, cwd=cwd)
        assert result.returncode == s.EXIT_DONE, "exit code %d" % result.returncode
        expected = where(tools, cwd)
        found = glob.glob(os.path.join(expected, top, "file.txt"))
        try:
            assert found, "nothing in %s (cwd has %s)" % (expected, os.listdir(cwd))
        finally:
            for leftover in glob.glob(os.path.join(s.wine_prefix(), "drive_c", "**", top), recursive=True):
                shutil.rmtree(leftover, ignore_errors=True)
    return case


def in_prefix(*parts):
    def where(tools, cwd):
        matches = glob.glob(os.path.join(s.wine_prefix(), "drive_c", *parts))
        assert matches, "no %s in the Wine prefix" % "/".join(parts)
        return matches[0]
    return where


def current_folder(tools, cwd):
    return cwd


def stored_path(trailing):
    def option(tools):
        return ["--destination", tools.host_path(tools.folder("stored")) + trailing]
    return option


def stored_folder(tools, cwd):
    return tools.path("stored")


def damaged_entry_is_removed(tools):
    source = s.sample_tree(tools.folder("source"))
    good = s.zip_tree(source, tools.path("good.zip"))
    s.damage_entry(good, "data/stored.bin", tools.path("bad.zip"))
    sfx = tools.make_sfx(tools.path("bad.zip"), tools.path("bad.exe"))
    out = tools.folder("out")
    result = tools.run_sfx(sfx, cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert not os.path.exists(os.path.join(out, "data", "stored.bin")), "the damaged file stayed"
    assert os.path.exists(os.path.join(out, "data", "random.bin")), "the entry before it is missing"


def stub_without_archive(tools):
    out = tools.folder("out")
    result = tools.run_sfx(tools.stub, cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert os.listdir(out) == [], "something was written"


def unsupported_method(tools):
    archive = s.zip_with_method(tools.path("method.zip"), 7)
    sfx = s.handmade_sfx(tools.stub, archive, tools.path("method.exe"))
    out = tools.folder("out")
    result = tools.run_sfx(sfx, cwd=out)
    assert result.returncode == s.EXIT_FAILURE_SHOWN, "exit code %d" % result.returncode
    assert os.listdir(out) == [], "something was written"


def not_quiet(argument, locale=None):
    """Any other command line runs interactively: headless, the dialogs
    cannot be shown and the progress window cannot be made, so the run ends
    as cancelled before anything is written, where -q extracts."""
    def case(tools):
        if locale:
            tools.use_locale(locale)
        archive = s.one_file_zip(tools.path("one.zip"), "top")
        sfx = tools.make_sfx(archive, tools.path("one.exe"))
        out = tools.folder("out")
        result = tools.run_sfx(sfx, args=[argument], cwd=out)
        assert result.returncode == s.EXIT_CANCELLED, "exit code %d" % result.returncode
        assert os.listdir(out) == [], "extracted as if quiet"
        result = tools.run_sfx(sfx, args=["-q"], cwd=out)
        assert result.returncode == s.EXIT_DONE and os.path.isfile(os.path.join(out, "top", "file.txt"))
    return case


def no_progress_window(tools):
    """Headless, an interactive run ends as cancelled because the progress
    window cannot be made; without its template there is none to make, the
    dialogs that cannot be shown are passed over, and the run extracts."""
    archive = s.one_file_zip(tools.path("one.zip"), "top")
    sfx = tools.make_sfx(archive, tools.path("one.exe"), ["--no-progress"])
    out = tools.folder("out")
    result = tools.run_sfx(sfx, args=[], cwd=out)
    assert result.returncode == s.EXIT_DONE, "exit code %d" % result.returncode
    assert os.path.isfile(os.path.join(out, "top", "file.txt"))


CASES = {
    "no_progress_window": no_progress_window,
    "tree": extracts_a_whole_tree,
    "destination_windows": destination_case(lambda t: ["--destination", "windows"], in_prefix("windows")),
    "destination_system": destination_case(lambda t: ["--destination", "system"],
                                           in_prefix("windows", "system32")),
    "destination_temp": destination_case(lambda t: ["--destination", "temp"], in_prefix("users", "*", "[Tt]emp")),
    "destination_path": destination_case(stored_path(""), stored_folder),
    "destination_path_backslash": destination_case(stored_path("\\"), stored_folder),
    "destination_current": destination_case(lambda t: ["--destination", "current"], current_folder),
    "destination_other_code": destination_case(lambda t: ["--destination-code", "7"], current_folder),
    "destination_none": destination_case(lambda t: ["--no-destination-setting"], current_folder),
    "damaged_entry": damaged_entry_is_removed,
    "no_archive": stub_without_archive,
    "unsupported_method": unsupported_method,
    "upper_case_q": not_quiet("-Q"),
    "trailing_blank": not_quiet("-q "),
    "slash_q": not_quiet("/q"),
    # Full-width letters, which the ANSI form of the command line turns
    # into "-q" (code page 1252's best fit).
    "full_width_q": not_quiet("\uff0d\uff51", "en_US.UTF-8"),
}

if __name__ == "__main__":
    sys.exit(s.main(CASES))
