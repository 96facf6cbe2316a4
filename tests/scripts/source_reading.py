"""The layer check's reading of a source, as the compiler reads it (scripts/check_layers:
SourceReading), for the other checks that read C++: comments gone, lines spliced, the tree's
macros expanded, adjacent literals joined. One reading, so that no check keeps its own rules."""
import importlib.util
import os
import tempfile
from importlib.machinery import SourceFileLoader

_CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                      'check_layers')
_loader = SourceFileLoader('check_layers', _CHECK)
_spec = importlib.util.spec_from_loader('check_layers', _loader)
layers = importlib.util.module_from_spec(_spec)
_loader.exec_module(layers)

CODE_EXTENSIONS = layers.CODE_EXTENSIONS


def forget(root):
    """Read the tree again from now on (a check run on a tree that changed since)."""
    layers.READINGS.pop(root, None)


def read_code(root, path, keep_strings=False):
    """The file (path relative to root, any separator) as the compiler reads it, strings blanked
    unless keep_strings."""
    return layers.read_code(root, path.replace(os.sep, '/'), keep_strings)


def walk(root):
    """os.walk over the tree's own folders: hidden folders and the temporary folder are passed
    over. A relative TMPDIR may lie inside the tree, where other tests' scratch trees come and go
    while a check reads it; none of them is the tree's code."""
    scratch = os.path.realpath(tempfile.gettempdir())
    for dirpath, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith('.')
                   and os.path.realpath(os.path.join(dirpath, d)) != scratch]
        yield dirpath, dirs, files
