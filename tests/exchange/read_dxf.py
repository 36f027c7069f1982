#!/usr/bin/env python3
# What ezdxf, a DXF library CAD users script with, makes of a drawing: the
# problems its audit finds, then each point and text of the model space, one
# a line, tab-separated:
#   problem <text>
#   point   <layer> <x> <y> <z>
#   text    <layer> <x> <y> <text>
# Exits with 77 when the module is missing.
import sys

try:
    import ezdxf
except ImportError:
    print("the Python module ezdxf is missing (Debian package python3-ezdxf)")
    sys.exit(77)

sys.stdout.reconfigure(encoding="utf-8")
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
# A fix is a fault of the file that the audit mended in its copy.
for entry in list(auditor.errors) + list(auditor.fixes):
    print("problem\t" + entry.message)
for entity in doc.modelspace():
    kind = entity.dxftype()
    layer = entity.dxf.layer
    if kind == "POINT":
        x, y, z = entity.dxf.location
        print("point\t%s\t%r\t%r\t%r" % (layer, x, y, z))
    elif kind in ("TEXT", "MTEXT"):
        x, y, _ = entity.dxf.insert
        text = entity.plain_text() if kind == "MTEXT" else entity.dxf.text
        print("text\t%s\t%r\t%r\t%s" % (layer, x, y, text))
    else:
        print("problem\tunexpected %s entity on layer %s" % (kind, layer))
