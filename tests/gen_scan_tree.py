#!/usr/bin/env python3
"""Writes a synthetic simulator installation for timing folder walks.

    tests/gen_scan_tree.py OUT [--files 100000]

OUT becomes the installation folder (it must not exist yet, or be empty).
The tree is laid out like a real installation: 60 aircraft modules under
Mods/aircraft, each with its Input seats (joystick/default.lua, stock
.diff.lua profiles, keyboard/default.lua), Cockpit/Scripts and entry files,
a Config/Input/Aircrafts folder of shared command files, Scripts, bin and
FUI folders, and almost all of the files inside the bulky folders that a
scan skips (Liveries, Textures, Sounds, Shapes, Bazar, CoreMods, Mods/terrains,
...). Files are empty or a few bytes long. The output depends only on
--files, so every run writes the same tree.
"""

import argparse
import os
import sys

BASE_MODULES = [
    "A-10A", "A-10C_2", "AH-64D", "AJS37", "AV8BNA", "Bf-109K-4", "C-101",
    "CH-47F", "F-14", "F-15C", "F-15E", "F-16C", "F-4E", "F-5E", "F-86F",
    "FA-18C", "FW-190A8", "FW-190D9", "I-16", "JF-17", "Ka-50", "L-39",
    "M-2000C", "MB-339", "Mi-24P", "Mi-8MTV2", "MiG-15bis", "MiG-19P",
    "MiG-21bis", "MiG-29", "Mirage-F1", "Mosquito", "OH-58D", "P-47D",
    "P-51D", "SA342", "SpitfireLFMkIX", "Su-25", "Su-25T", "Su-27", "Su-33",
    "TF-51D", "UH-1H", "Yak-52",
]
MODULE_COUNT = 60

# Bulky folders of each module and how many files each holds, relative to
# the others (scaled to reach the requested total).
MODULE_BULK = [("Liveries", 10), ("Shapes", 3), ("Textures", 4),
               ("Sounds", 2), ("Doc", 1), ("Missions", 1)]
# Bulky folders of the installation itself.
GLOBAL_BULK = [("Bazar", 12), ("CoreMods", 10), ("Mods/terrains", 16),
               ("Mods/tech", 3), ("Sounds", 5), ("MissionEditor", 3),
               ("Doc", 1), ("Campaigns", 2), ("Fonts", 1), ("Movies", 1),
               ("Missions", 2), ("Scripts/DxGUI", 1)]
BULK_EXTENSIONS = [".dds", ".edm", ".lua", ".ogg", ".png", ".wav", ".lua",
                   ".tga", ".json", ".fx"]
PER_FOLDER = 150  # files per leaf folder inside bulky folders


def module_names():
    names = list(BASE_MODULES)
    i = 0
    while len(names) < MODULE_COUNT:
        names.append(f"{BASE_MODULES[i]}_mod{i}")
        i += 1
    return names[:MODULE_COUNT]


class Writer:
    def __init__(self, root):
        self.root = root
        self.count = 0
        self.made = set()

    def put(self, relative, text=""):
        full = os.path.join(self.root, relative)
        folder = os.path.dirname(full)
        if folder not in self.made:
            os.makedirs(folder, exist_ok=True)
            self.made.add(folder)
        with open(full, "w", encoding="utf-8", newline="") as out:
            out.write(text)
        self.count += 1


def write_module(w, index, name):
    base = f"Mods/aircraft/{name}"
    seats = [name] if index % 10 else [f"{name}_PLT", f"{name}_CPG"]
    for seat in seats:
        seat_dir = f"{base}/Input/{seat}"
        w.put(f"{seat_dir}/joystick/default.lua",
              "local res = external_profile(\"Config/Input/Aircrafts/"
              "common_joystick_binding.lua\")\nreturn res\n")
        for device in range(6):
            w.put(f"{seat_dir}/joystick/Device {device} "
                  f"{{00000000-0000-0000-0000-00000000000{device}}}.diff.lua",
                  "local diff = {}\nreturn diff\n")
        w.put(f"{seat_dir}/keyboard/default.lua", "return {}\n")
        w.put(f"{seat_dir}/trackir/default.lua", "return {}\n")
    w.put(f"{base}/Input/bind_categories.lua")
    w.put(f"{base}/Cockpit/Scripts/command_defs.lua", "start_command = 3000\n")
    w.put(f"{base}/Cockpit/Scripts/devices.lua", "devices = {}\n")
    for sub in ("Avionics", "Systems", "HUD", "MFD", "Radio"):
        for i in range(8):
            w.put(f"{base}/Cockpit/Scripts/{sub}/{sub.lower()}_{i}.lua")
    w.put(f"{base}/entry.lua")
    w.put(f"{base}/Entry/{name}.lua")
    for i in range(4):
        w.put(f"{base}/bin/{name}_{i}.dll")


def write_fixed_part(w, modules):
    for i in range(40):
        w.put(f"Config/Input/Aircrafts/common_{i:02}.lua")
    w.put("Config/Input/Aircrafts/common_joystick_binding.lua", "return {}\n")
    for i in range(30):
        w.put(f"Config/View/view_{i}.lua")
    for i in range(300):
        w.put(f"bin/lib_{i:03}.dll")
    for i in range(400):
        w.put(f"Scripts/part{i % 20:02}/script_{i:03}.lua")
    for i in range(200):
        w.put(f"FUI/Common/element_{i:03}.png")
    for index, name in enumerate(modules):
        write_module(w, index, name)


def bulk_folders(modules):
    folders = []
    for name in modules:
        for folder, weight in MODULE_BULK:
            folders.append((f"Mods/aircraft/{name}/{folder}", weight))
    module_weight = sum(weight for _, weight in folders)
    # The installation's own bulky folders together weigh about as much as
    # all modules' bulky folders.
    global_total = sum(weight for _, weight in GLOBAL_BULK)
    for folder, weight in GLOBAL_BULK:
        folders.append((folder, weight * module_weight / global_total))
    return folders


def write_bulk(w, folders, total):
    weight_sum = sum(weight for _, weight in folders)
    remaining = total
    for n, (folder, weight) in enumerate(folders):
        share = (remaining if n == len(folders) - 1
                 else round(total * weight / weight_sum))
        share = max(0, min(share, remaining))
        remaining -= share
        for i in range(share):
            leaf = f"{folder}/set{i // PER_FOLDER:03}"
            ext = BULK_EXTENSIONS[i % len(BULK_EXTENSIONS)]
            w.put(f"{leaf}/item_{i:05}{ext}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", help="the installation folder to create")
    parser.add_argument("--files", type=int, default=100000,
                        help="about how many files to write (default 100000)")
    args = parser.parse_args()
    if os.path.exists(args.out) and os.listdir(args.out):
        sys.exit(f"{args.out} is not empty; choose a new folder")

    modules = module_names()
    w = Writer(args.out)
    write_fixed_part(w, modules)
    fixed = w.count
    write_bulk(w, bulk_folders(modules), max(0, args.files - fixed))
    print(f"wrote {w.count} files ({fixed} outside the bulky folders) "
          f"in {len(w.made)} folders under {args.out}")


if __name__ == "__main__":
    main()
