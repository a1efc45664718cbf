#!/usr/bin/python3
"""Makes the theme's two font families from free Cyrillic fonts of Debian's packages.

Comfortaa (fonts-comfortaa, SIL OFL 1.1) becomes "Aeromatics", the display font; PT Sans
(fonts-paratype, ParaType Free Font License) becomes "Ropa", the body font. Both licences allow
modified copies only under another name, which is what the renaming gives. Writes the fonts and
their licences into assets/fonts/:

    /usr/bin/python3 tools/make_fonts.py [OUTPUT_DIR]
"""
import gzip
import pathlib
import sys

from fontTools.ttLib import TTFont

SOURCES = [
    # (source file, family, style)
    ("/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf", "Aeromatics", "Regular"),
    ("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "Aeromatics", "Bold"),
    ("/usr/share/fonts/truetype/paratype/PTS55F.ttf", "Ropa", "Regular"),
    ("/usr/share/fonts/truetype/paratype/PTS75F.ttf", "Ropa", "Bold"),
]

LICENCES = {
    "Aeromatics": ("/usr/share/doc/fonts-comfortaa/OFL.txt.gz",
                   "Aeromatics is a renamed copy of Comfortaa 3.001.\n"
                   "Copyright 2011 The Comfortaa Project Authors, with Reserved Font Name "
                   "\"Comfortaa\".\n\n"),
    "Ropa": ("/usr/share/doc/fonts-paratype/copyright",
             "Ropa is a renamed copy of PT Sans 2.005.\n"
             "Copyright (c) 2009 ParaType Ltd. All rights reserved.\n\n"),
}

# Family, subfamily, unique id, full name, PostScript name, typographic family and subfamily.
RENAMED_IDS = (1, 2, 3, 4, 6, 16, 17)


def rename(source, family, style, out_dir):
    font = TTFont(source)
    names = font["name"]
    values = {
        1: family,
        2: style,
        3: f"{family}-{style};vellisar",
        4: f"{family} {style}" if style != "Regular" else family,
        6: f"{family}-{style}",
        16: family,
        17: style,
    }
    for record in list(names.names):
        if record.nameID == 7:  # the original's trademark notice names the original
            names.removeNames(nameID=7)
        elif record.nameID in RENAMED_IDS:
            record.string = values[record.nameID]
    target = out_dir / f"{family}-{style}.ttf"
    font.save(target)
    return target


def paratype_licence_text(copyright_file):
    text = pathlib.Path(copyright_file).read_text()
    start = text.index("License: ParaType-Free-Font-License")
    end = text.find("\nFiles:", start)
    body = text[start:end if end > 0 else None].splitlines()[1:]
    return "\n".join("" if line.strip() == "." else line[1:] for line in body) + "\n"


def write_licences(out_dir):
    for family, (source, header) in LICENCES.items():
        if source.endswith(".gz"):
            body = gzip.open(source, "rt").read()
        else:
            body = paratype_licence_text(source)
        (out_dir / f"LICENSE-{family}.txt").write_text(header + body)


def main():
    out_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "assets/fonts")
    out_dir.mkdir(parents=True, exist_ok=True)
    for source, family, style in SOURCES:
        print(rename(source, family, style, out_dir))
    write_licences(out_dir)


if __name__ == "__main__":
    main()
