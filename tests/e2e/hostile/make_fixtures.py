#!/usr/bin/env python3
"""Writes the hostile inputs of one row of hostile_inputs.sh into a fresh program folder and
configuration folder. Everything is generated from the bundled owl and fixed seeds, so each
run meets the same bytes.

    make_fixtures.py ROW APP CONFIG

APP is the program folder (it holds Owl.acs and Owl.txt already), CONFIG the user's
configuration folder ($XDG_CONFIG_HOME).
"""

import os
import random
import sys

# The settings as the program itself writes them for the owl: a greeting with a placeholder,
# the owl's names and file, an idle period and a position. A run that changes nothing leaves
# these bytes as they are.
GOOD_SETTINGS = (
    "; Velmora settings\n"
    "\n"
    "[Software]\n"
    "\n"
    "[Software\\Velmora v2]\n"
    '"X"=dword:00000064\n'
    '"Y"=dword:00000050\n'
    '"Текст-приветствия"="Здравствуй, %ИМЯ-И%!"\n'
    '"Текущий-персонаж"="Owl"\n'
    '"Файл-персонажа"=OWL_FILE\n'
    "\n"
    "[Software\\Velmora v2\\Owl]\n"
    '"Без-простоя"=dword:00000000\n'
    '"Имя-в-винительном"="Сову"\n'
    '"Имя-в-именительном"="Сова"\n'
)

# Names no one should choose: path separators, placeholders of the other name and of itself,
# and 10,000 characters.
LONG_TAIL = "Ж" * 10000
HOSTILE_NOMINATIVE = "a/b\\c %ИМЯ-В% %ИМЯ-И% " + LONG_TAIL
HOSTILE_ACCUSATIVE = "..\\..\\d/e %ИМЯ-И% " + LONG_TAIL


def substituted(text, nominative, accusative):
    """The names put into a text as the program does: "%ИМЯ-И%" first, then "%ИМЯ-В%" in that
    result, each once, so a placeholder inside a name is taken up by the later step only."""
    return text.replace("%ИМЯ-И%", nominative).replace("%ИМЯ-В%", accusative)


def settings_quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    os.chmod(path, mode)


def read(path):
    with open(path, "rb") as source:
        return source.read()


def settings_path(config):
    return os.path.join(config, "velmora", "settings.reg")


def good_settings_text(app):
    # The owl's file as the program names it: in its own folder, links resolved.
    owl = os.path.join(os.path.realpath(app), "Owl.acs")
    return GOOD_SETTINGS.replace("OWL_FILE", settings_quoted(owl))


def good_settings(app, config):
    write(settings_path(config), good_settings_text(app))


def truncated_character(app, config):
    good_settings(app, config)
    owl = read(os.path.join(app, "Owl.acs"))
    write(os.path.join(app, "Cut.acs"), owl[: len(owl) // 3])


def flip_bits(data, begin, end, step, seed):
    """One bit flipped in every `step` bytes from `begin` to `end`."""
    rng = random.Random(seed)
    for start in range(begin, end, step):
        at = start + rng.randrange(min(step, end - start))
        data[at] ^= 1 << rng.randrange(8)


def flipped_character(app, config):
    # The owl itself with a bit flipped in every 512 bytes of its images (it still loads, its
    # damaged images are left out), and a copy flipped in its header, which cannot load.
    good_settings(app, config)
    path = os.path.join(app, "Owl.acs")
    owl = read(path)
    body = bytearray(owl)
    flip_bits(body, len(owl) // 20, len(owl) * 9 // 10, 512, 20240611)
    write(path, bytes(body))
    header = bytearray(owl)
    flip_bits(header, 0, 2048, 256, 3)
    write(os.path.join(app, "Flipped.acs"), bytes(header))


def empty_character(app, config):
    good_settings(app, config)
    write(os.path.join(app, "Empty.acs"), b"")


def many_empty_characters(app, config):
    # 40 empty character files beside the owl: one message for all of them.
    good_settings(app, config)
    for i in range(40):
        write(os.path.join(app, "empty-%02d.acs" % i), b"")


def large_character(app, config):
    # A real 1000x600 character alone in the program folder, never placed before (the runner
    # links it in from the shared characters).
    for name in ("Owl.acs", "Owl.txt"):
        os.remove(os.path.join(app, name))


def text_as_character(app, config):
    good_settings(app, config)
    write(os.path.join(app, "Notes.acs"), "Здесь только текст, а не персонаж.\n" * 40)


def symlink_loop(app, config):
    good_settings(app, config)
    os.symlink("x.acs", os.path.join(app, "x.acs"))


def invalid_utf8_name(app, config):
    # A file name that is no UTF-8 at all (Latin-1 bytes), beside the owl.
    good_settings(app, config)
    owl = read(os.path.join(app, "Owl.acs"))
    name = os.path.join(os.fsencode(app), b"Ch\xe9ri \xff.acs")
    with open(name, "wb") as out:
        out.write(owl)


def many_characters(app, config):
    # 200 files named owl-000.acs ... owl-199.acs, all links to the owl.
    good_settings(app, config)
    for i in range(200):
        os.symlink("Owl.acs", os.path.join(app, "owl-%03d.acs" % i))


def huge_description(app, config):
    # 50 MB of well-formed commands: too large to read, however good its lines.
    good_settings(app, config)
    head = "Сова|Сову\r\nShow|Hide|RestPose\r\n".encode("cp1251")
    line = "Greet+Wave|Поприветствовать\r\n".encode("cp1251")
    size = 50 * 1024 * 1024
    with open(os.path.join(app, "Owl.txt"), "wb") as out:
        out.write(head)
        block = line * (1024 * 1024 // len(line))
        written = len(head)
        while written < size:
            out.write(block[: size - written])
            written += min(len(block), size - written)


def garbage_description(app, config):
    # Random bytes with NULs and little line structure: most lines are not text.
    good_settings(app, config)
    rng = random.Random(7)
    data = bytearray(rng.randrange(256) for _ in range(8192))
    for at in range(0, len(data), 97):
        data[at] = 0
    write(os.path.join(app, "Owl.txt"), bytes(data))


def names_in_description(app, config):
    # No names stored yet: line 1 of the description gives them.
    text = read(os.path.join(app, "Owl.txt")).decode("cp1251")
    rest = text.split("\r\n", 1)[1] if "\r\n" in text else text.split("\n", 1)[1]
    line1 = HOSTILE_NOMINATIVE + "|" + HOSTILE_ACCUSATIVE
    write(os.path.join(app, "Owl.txt"), (line1 + "\r\n" + rest).encode("utf-8"))
    write(
        settings_path(config),
        "; Velmora settings\n\n[Software\\Velmora v2]\n"
        '"Текст-приветствия"="Здравствуй, %ИМЯ-И%!"\n',
    )


def names_in_settings(app, config):
    settings = good_settings_text(app).replace(
        '"Имя-в-винительном"="Сову"', '"Имя-в-винительном"=' + settings_quoted(HOSTILE_ACCUSATIVE)
    ).replace(
        '"Имя-в-именительном"="Сова"',
        '"Имя-в-именительном"=' + settings_quoted(HOSTILE_NOMINATIVE),
    )
    write(settings_path(config), settings)


def unreadable_description(app, config):
    good_settings(app, config)
    os.chmod(os.path.join(app, "Owl.txt"), 0)


def garbage_settings(app, config):
    # Wrong types, values out of range, lines that are no settings at all and binary bytes,
    # around values that are fine.
    data = (
        "; Velmora settings\n"
        "\n"
        "[Software\\Velmora v2]\n"
        '"X"="сто"\n'
        '"Y"=dword:zzzzzzzz\n'
        '"Текст-приветствия"="Здравствуй, %ИМЯ-И%!"\n'
        "это не строка настроек\n"
        '"Текущий-персонаж"=dword:00000001\n'
        "[Software\\Velmora v2\\Owl\n"
        "\n"
        "[Software\\Velmora v2\\Owl]\n"
        '"Без-простоя"=dword:00002710\n'
        '"Имя-в-винительном"=dword:00000005\n'
        '"Имя-в-именительном"="Филин"\n'
        '"Незакрытая строка\n'
    ).encode("utf-8") + b"\x00\xff\xfe garbage \x01\x02\n=\n\"\"=\"\"\n"
    write(settings_path(config), data)


def settings_directory(app, config):
    os.makedirs(settings_path(config))
    write(os.path.join(settings_path(config), "keep.txt"), "не трогать\n")


def readonly_config(app, config):
    good_settings(app, config)
    # The folder is made read-only by the runner, once it belongs to the user who runs.


def no_lock_folder(app, config):
    good_settings(app, config)
    # The runner opens the runtime folder to all and puts a file where the lock's folder goes.


ROWS = {
    function.__name__: function
    for function in (
        truncated_character,
        flipped_character,
        empty_character,
        many_empty_characters,
        large_character,
        text_as_character,
        symlink_loop,
        invalid_utf8_name,
        many_characters,
        huge_description,
        garbage_description,
        names_in_description,
        names_in_settings,
        unreadable_description,
        garbage_settings,
        settings_directory,
        readonly_config,
        no_lock_folder,
    )
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ROWS:
        sys.exit("usage: make_fixtures.py ROW APP CONFIG; rows: " + " ".join(ROWS))
    row, app, config = sys.argv[1:4]
    ROWS[row](app, config)


if __name__ == "__main__":
    main()
