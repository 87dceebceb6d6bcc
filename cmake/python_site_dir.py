"""Prints the folder in which the interpreter of an installation prefix
looks for packages (purelib), for `cmake --install --prefix PREFIX`:

    python3 python_site_dir.py PREFIX

The scheme is the one the interpreter itself uses for that prefix: a virtual
environment's own (PREFIX/pyvenv.cfg; run this with its interpreter), the
user site for the user base (~/.local, or $PYTHONUSERBASE), Debian's
dist-packages for /usr and /usr/local, and the plain prefix scheme elsewhere.
A second line says "on-path" when that folder is on the interpreter's
sys.path once installed (every case but the last).
"""
import os
import site
import sys
import sysconfig


def site_dir(prefix):
    prefix = os.path.normpath(os.path.abspath(prefix))
    schemes = sysconfig.get_scheme_names()

    def purelib(scheme, **bases):
        return sysconfig.get_path("purelib", scheme, vars=bases)

    if os.path.isfile(os.path.join(prefix, "pyvenv.cfg")):
        scheme = "venv" if "venv" in schemes else "posix_prefix"
        return purelib(scheme, base=prefix, platbase=prefix), True
    if os.path.realpath(prefix) == os.path.realpath(site.getuserbase()):
        return purelib("posix_user", userbase=prefix), True
    if prefix == "/usr" and "deb_system" in schemes:
        return purelib("deb_system", base=prefix, platbase=prefix), True
    if prefix == "/usr/local" and "posix_local" in schemes:  # its paths add /local
        return purelib("posix_local", base="/usr", platbase="/usr"), True
    path = purelib("posix_prefix", base=prefix, platbase=prefix)
    return path, os.path.normpath(path) in map(os.path.normpath, sys.path)


if __name__ == "__main__":
    path, on_path = site_dir(sys.argv[1])
    print(path)
    print("on-path" if on_path else "off-path")
