"""A build backend that writes the libsub package into a wheel.

The package is pure Python (it reaches libsubdoc.so through ctypes), so a
wheel is a zip of the libsub folder and a little metadata, which the
standard library writes without setuptools. Only the hooks pip needs to
install, or install in editable form, are provided.
"""

import base64
import hashlib
import os
import tomllib
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "libsub"
TAG = "py3-none-any"


def _project():
    with open(os.path.join(HERE, "pyproject.toml"), "rb") as f:
        return tomllib.load(f)["project"]


def _metadata(project):
    return (
        "Metadata-Version: 2.1\n"
        "Name: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
        % (project["name"], project["version"], project["description"], project["requires-python"])
    )


class _Wheel:
    """A wheel being written: every file is hashed for the RECORD."""

    def __init__(self, path, project):
        self._zip = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
        self._record = []
        self.dist_info = "%s-%s.dist-info" % (project["name"], project["version"])

    def add(self, name, data):
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
        self._record.append("%s,sha256=%s,%d" % (name, digest, len(data)))
        self._zip.writestr(name, data)

    def close(self, project):
        self.add(self.dist_info + "/METADATA", _metadata(project).encode("utf-8"))
        wheel = "Wheel-Version: 1.0\nGenerator: libsub wheel_backend\nRoot-Is-Purelib: true\nTag: %s\n" % TAG
        self.add(self.dist_info + "/WHEEL", wheel.encode("utf-8"))
        record = self.dist_info + "/RECORD"
        self._zip.writestr(record, "\n".join(self._record + [record + ",,"]) + "\n")
        self._zip.close()


def _write_wheel(wheel_directory, fill):
    project = _project()
    name = "%s-%s-%s.whl" % (project["name"], project["version"], TAG)
    wheel = _Wheel(os.path.join(wheel_directory, name), project)
    fill(wheel)
    wheel.close(project)
    return name


def _add_package(wheel):
    root = os.path.join(HERE, PACKAGE)
    for file in sorted(os.listdir(root)):
        if file.endswith(".py"):
            with open(os.path.join(root, file), "rb") as f:
                wheel.add("%s/%s" % (PACKAGE, file), f.read())


def _add_source_link(wheel):
    # An editable install: a .pth file puts this folder on sys.path.
    wheel.add("%s.pth" % PACKAGE, (HERE + "\n").encode("utf-8"))


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _write_wheel(wheel_directory, _add_package)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    return _write_wheel(wheel_directory, _add_source_link)
