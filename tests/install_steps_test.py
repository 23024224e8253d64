#!/usr/bin/python3
"""A newcomer's path: a command of the README, or a script, needs nothing
that it does not install itself. The command runs here under strace; each
program it starts is traced back to its Debian package (dpkg -S), and that
package must be one that a fresh Debian 12 has (Essential, or of priority
required, as debootstrap's minbase installs them), one that the command
installs, or one that those depend on.

Usage: install_steps_test.py WORKDIR

Checks the blocks of the READMEs that build by hand (the native build, the
Windows build and the fuzz target, each against the packages of its apt-get
lines) and scripts/build-packages.sh and run.sh (the packages they ask
need_packages for). Needs strace."""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)


def base_packages():
    """What a fresh minbase Debian has: the Essential and required packages."""
    listing = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Essential} ${Priority}\n"],
                             capture_output=True, text=True, check=True).stdout
    return {name for name, essential, priority in (line.split(" ", 2) for line in listing.splitlines())
            if essential == "yes" or priority == "required"}


def with_dependencies(packages):
    """The packages and all that they depend on, as apt installs them
    (Depends and Pre-Depends; no Recommends, as the scripts install none)."""
    if not packages:
        return set()
    listing = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
                              "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances"] + sorted(packages),
                             capture_output=True, text=True, check=True).stdout
    return {line.split(":")[0] for line in listing.splitlines() if line and not line[0].isspace()}


def owner(path):
    """The package that installed the program at path, or None."""
    candidates = [path, os.path.realpath(path)]
    # Debian 12 merges /bin into /usr/bin; dpkg knows each file by one name.
    candidates += [re.sub(r"^/usr(/s?bin/)", r"\1", p) for p in candidates]
    candidates += ["/usr" + p for p in candidates if re.match(r"^/s?bin/", p)]
    for candidate in candidates:
        found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        owners = [line.split(":")[0] for line in found.stdout.splitlines() if not line.startswith("diversion ")]
        if found.returncode == 0 and owners:
            return owners[0].split(",")[0].strip()
    return None


# What a build runs only to learn of a tool, and ignores where it is missing
# (CMake asks each linker it could use for its --help).
PROBES = {("--help",), ("--version",), ("-v",), ("-V",)}

# What CMake runs where it finds it, and otherwise the program named: with
# Clang it takes LLVM's archiver where LLVM is installed, else binutils'.
ALTERNATIVES = {"llvm-ar": "ar", "llvm-ranlib": "ranlib"}


def programs_started(command, workdir, env=None):
    """Runs command under strace; the programs it and its children start,
    but those only probed."""
    trace = os.path.join(workdir, "execve.trace")
    run = subprocess.run(["strace", "-f", "-qq", "-s", "64", "-e", "trace=execve", "-e", "signal=none", "-o", trace]
                         + command, cwd=TOP, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=env)
    if run.returncode != 0:
        raise AssertionError("%s failed: %s" % (command, run.stderr.decode(errors="replace")[-2000:]))
    used = set()
    with open(trace) as f:
        for line in f:
            started = re.search(r'execve\("([^"]+)", \[(.*?)\], .* = 0$', line)
            if started:
                arguments = tuple(re.findall(r'"((?:[^"\\]|\\.)*)"', started.group(2))[1:])
                if arguments not in PROBES:
                    used.add(started.group(1))
    return used


def problems(what, programs, installed):
    allowed = base_packages() | with_dependencies(installed)
    found = []
    for program in sorted(programs):
        name = os.path.basename(program)
        if name in ALTERNATIVES and shutil.which(ALTERNATIVES[name]):
            program = shutil.which(ALTERNATIVES[name])
        package = owner(program)
        if package is None:
            # Built here (the tool, a compiler's helper in a build folder).
            continue
        if package not in allowed:
            found.append("%s runs %s, from %s, which it does not install" % (what, program, package))
    return found


def block(document, heading):
    """The command lines of the first indented block under the heading (of
    any level) in the document, a path from the top of the clone."""
    with open(os.path.join(TOP, document)) as f:
        text = f.read()
    section = re.split(r"\n#+ " + re.escape(heading) + "\n", text, maxsplit=1)[1].split("\n#", 1)[0]
    lines = re.search(r"(?:\n    [^\n]*)+", section).group(0).split("\n")[1:]
    return [line[4:] for line in lines if line.strip()]


def block_packages(lines):
    """The packages that the block's apt-get lines install, as the shell
    reads them (a name may be a command's output)."""
    packages = set()
    for line in lines:
        for words in re.findall(r"apt-get install -y ([^\n#&]+)", line):
            expanded = subprocess.run(["sh", "-c", "echo " + words], capture_output=True, text=True, check=True)
            packages |= set(expanded.stdout.split())
    if not packages:
        raise AssertionError("no apt-get line in %s" % lines)
    return packages


def block_build(lines, build):
    """The block's cmake lines as one shell command, the build folder they
    name (-B FOLDER, then FOLDER) moved to build."""
    cmake = [line.split("#", 1)[0].strip() for line in lines if line.startswith("cmake ")]
    folder = re.search(r"-B (\S+)", cmake[0]).group(1)
    return " && ".join(re.sub(r"(?<![\w/-])" + re.escape(folder) + r"(?![\w/-])", build, line) for line in cmake)


def main():
    workdir = os.path.abspath(sys.argv[1])
    os.makedirs(workdir, exist_ok=True)
    found = []

    # The blocks that build by hand, each with the packages its apt-get
    # lines install; the fuzz block's last line runs what the test command's
    # fuzzing runs.
    for document, heading in [("README.md", "Build by hand"), ("README.md", "Windows"),
                              ("tests/README.md", "Fuzzing")]:
        lines = block(document, heading)
        build = os.path.join(workdir, re.sub(r"\W+", "-", heading.lower()))
        programs = programs_started(["sh", "-c", block_build(lines, build) + " >/dev/null"], workdir)
        found += problems("%s's %s" % (document, heading), programs, block_packages(lines))

    for script, arguments in [("scripts/build-packages.sh", [os.path.join(workdir, "packages")]), ("run.sh", [])]:
        log = os.path.join(workdir, "needed.log")
        if os.path.exists(log):
            os.remove(log)
        env = dict(os.environ, MZINSPECT_NEEDED_LOG=log)
        programs = programs_started(["bash", script] + arguments, workdir, env)
        with open(log) as f:
            installed = set(f.read().split())
        found += problems(script, programs, installed)

    for problem in found:
        print(problem)
    print("install steps: the READMEs' builds by hand, scripts/build-packages.sh and run.sh install what they run"
          if not found else "install steps: %d programs not installed by the step that runs them" % len(found))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
