"""The wheel carries the native library of one platform: it installs into the platform's
library folder, and its tag names that platform (given by the build as
VIZIZOVIVE_WHEEL_PLATFORM) while the Python code serves every Python 3."""
import os

from setuptools import setup
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel


class NativeDistribution(Distribution):
    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self):
        return "py3", "none", os.environ["VIZIZOVIVE_WHEEL_PLATFORM"]


setup(distclass=NativeDistribution, cmdclass={"bdist_wheel": PlatformWheel})
