#!/usr/bin/python3
"""A newcomer's path: a command of the README, or a script, needs nothing
that it does not install itself. The command runs here under strace; each
program it starts is traced back to its Debian package (dpkg -S), and that
package must be one that a fresh Debian 12 has (Essential, or of priority
required, as debootstrap's minbase installs them), one that the command
installs, or one that those depend on.

Usage: install_steps_test.py WORKDIR

Checks the README's build by hand (the packages its apt-get line names) and
scripts/build-packages.sh and run.sh (the packages they ask need_packages
for). Needs strace."""
import os
import re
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


def programs_started(command, workdir, env=None):
    """Runs command under strace; the programs it and its children start."""
    trace = os.path.join(workdir, "execve.trace")
    run = subprocess.run(["strace", "-f", "-qq", "-e", "trace=execve", "-e", "signal=none", "-o", trace] + command,
                         cwd=TOP, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=env)
    if run.returncode != 0:
        raise AssertionError("%s failed: %s" % (command, run.stderr.decode(errors="replace")[-2000:]))
    programs = set()
    with open(trace) as f:
        for line in f:
            started = re.search(r'execve\("([^"]+)".* = 0$', line)
            if started:
                programs.add(started.group(1))
    return programs


def problems(what, programs, installed):
    allowed = base_packages() | with_dependencies(installed)
    found = []
    for program in sorted(programs):
        package = owner(program)
        if package is None:
            # Built here (the tool, a compiler's helper in a build folder).
            continue
        if package not in allowed:
            found.append("%s runs %s, from %s, which it does not install" % (what, program, package))
    return found


def readme_block_packages(heading):
    """The packages of the apt-get line in the README section of heading."""
    with open(os.path.join(TOP, "README.md")) as f:
        section = f.read().split("## " + heading + "\n", 1)[1].split("\n## ", 1)[0]
    line = re.search(r"apt-get install -y ([^\n#]+)", section)
    if line is None:
        raise AssertionError("no apt-get line in the README's %s" % heading)
    return set(line.group(1).split())


def main():
    workdir = os.path.abspath(sys.argv[1])
    os.makedirs(workdir, exist_ok=True)
    found = []

    build = os.path.join(workdir, "by-hand")
    programs = programs_started(["sh", "-c", 'cmake -S . -B "$0" -DCMAKE_BUILD_TYPE=Release >/dev/null && '
                                 'cmake --build "$0"', build], workdir)
    found += problems("the README's build by hand", programs, readme_block_packages("Build by hand"))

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
    print("install steps: the README's build by hand, scripts/build-packages.sh and run.sh install what they run"
          if not found else "install steps: %d programs not installed by the step that runs them" % len(found))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
