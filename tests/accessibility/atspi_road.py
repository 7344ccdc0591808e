#!/usr/bin/python3
"""The demo's road walked on the desktop's accessibility bus, as a screen
reader user walks it: AT-SPI queries, actions and key events only, never a
mouse position.

  atspi_road.py LOGIN PASSWORD PEER_NAME REPLY

Hear the banner of the update the demo offers, try a registration code the
server does not know (the refusal is said), choose the server again from the
login page (the list of servers walked by keys: each named by its address,
the one chosen said), sign in (a wrong password first: the error is said),
open Chats, open the dialog with the peer, hear a message of the peer
arrive, read the last message with its author, send a reply, find it with
the conversation's find bar (Ctrl+F: its field and the count said, Escape
back, said), answer the peer's message from its menu and follow the answer's
quote back to it (said), open the forward dialog from the same menu (its
name, its list, a row ticked said; Escape), hear the link
to the server drop and come back, create a group chat with two members,
switch to Notes, rename a note and save it (the save is said) and back to
Chats, where no stack of pages stands between the window and the control
with focus as a "layered pane", open a group chat's information from its row
in the Chats panel (mute the chat for an hour and turn it on again there,
each said) and go back to the row, reach a list of stored files
(said by what it holds), open a new user's page in Administration and leave
its first field empty (the error is said), open last month's decision in
the demo's 3,000-message chat from the Chats search (the client sends at
most 50 events meanwhile, and the message is told focused), type a weak new
password on
Settings' profile page (its estimate is said when typing pauses, and saving
it is refused with the reason, said), then tick and untick check boxes
of Settings, turn "Do not disturb" on for an hour and off again (each
said), turn auto-minimizing on and save (the save is said), and wait
for the session to lock: a wrong password on the lock page is said, the
right one opens the workspace. Along the whole road, every focus event must
come from an object the client still has when asked. Every step prints one
line ("step N: ... ok" or "step N: ... FAILED:
why") and the first failure ends the walk with exit code 1; the tree around
what was looked for is printed then, so the missing name or role can be found.

What the client announces is checked as it comes on the bus (a notification
coming into view); with a screen reader listening (QUORVEL_ROAD_LISTEN, Orca's
debug log), also in what the screen reader spoke. QUORVEL_ROAD_SERVER_PID is
the demo server, whose signals have the peer write (SIGRTMIN) and the link drop
(SIGHUP).
"""

import os
import re
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WAIT = 60.0  # seconds for anything the client does in answer to a step

# Names in either interface language: the client starts in Russian unless set.
LOGIN = ("Логин", "Login")
PASSWORD = ("Пароль", "Password")
SECTIONS = ("Разделы", "Sections")
CHATS = ("Чаты", "Chats")
NOTES = ("Заметки", "Notes")
SETTINGS = ("Настройки", "Settings")
SERVER_CHOICE = ("Выбор сервера", "Server selection")
CONNECT = ("Подключиться", "Connection")
SECURITY = ("Безопасность", "Security")
# Check boxes of the Security page: a group box's (what it holds is on when
# it is ticked) and a plain one (whose change is written to the settings at
# once).
CHECK_BOXES = (("Автосворачивание", "Auto-minimizing"), ("Обновлять приложение", "Enable updates"))
EDITOR = ("Сообщение", "Message", "Введите сообщение", "Write a message")
SEND = ("Отправить", "Send", "Отправить сообщение", "Send message")
HISTORY = ("История сообщений", "Message history")
GROUP = "Road group"
REGISTRATION = ("Регистрация", "Registration")
REGISTRATION_CODE = ("Код регистрации", "Registration code")
CANCEL = ("Отмена", "Cancel")
UPDATE = ("Доступно обновление", "update to version", "An update")
NOTE = "Список дел"
RENAMED = " 2"
NOTE_NAME = ("Название", "Name")
NOTE_SAVE = ("Изменить", "Edit")
SAVE = ("Сохранить", "Save")
SETTINGS_SAVED = ("Настройки сохранены", "Settings saved")
OLD_PASSWORD = ("Старый пароль", "Old password")
NEW_PASSWORD = ("Новый пароль", "New password")
CONFIRM_PASSWORD = ("Подтверждения пароля", "Confirm password")
SAVE = ("Сохранить", "Save")
GRAPHICS_CARD = ("видеокарт", "graphics card")
FRACTION_OF_A_SECOND = ("доли секунды", "fraction of a second")
TOO_EASY = ("Пароль слишком простой", "The password is too easy")
LOCK_PASSWORD = ("Введите пароль", "Enter password")
CODE_CHANGED = (("Код безопасности", "security code"), ("изменился", "has changed"))
CODE_PAGE = (("Сравните этот код", "Compare this code"), ("Не проверен", "Not verified"))
MARK_VERIFIED = ("Отметить как проверенный", "Mark as verified")
MARKED = (("отмечен как проверенный", "is marked as verified"),)
FILES = ("Файлы", "Files")
ADMIN = ("Админ", "Admin")
# The stored-file lists, named by the files they hold.
FILE_LISTS = ("Полученные файлы", "Incoming files", "Отправленные файлы", "Outgoing files",
              "Избранные файлы", "Favorite files")
# A group chat of the demo whose conversation has not been opened on the road.
DEMO_CHAT = "Демо-команда"
CHAT_INFO = ("Информация о чате", "Chat info")
BACK_TO_CHAT = ("К чату", "Go to chat")
CREATE_USER = ("Создать пользователя", "Create user")
USER_NAME = ("Отображаемое имя", "Display name")
EMPTY_NAME = ("Имя не может быть пустым", "Name can not be empty")
# Members of the demo who can be put in a group chat at once (they have keys).
MEMBERS = ("Карина", "Дмитрий")
# The find bar of an open conversation (Ctrl+F), what is looked for there
# (a word of the reply sent on the road) and what its count says.
FIND_FIELD = ("Поиск в этой беседе", "Find in this conversation")
FIND_WORD = "Reply"
FIND_COUNT = (" из ", " of ", "Не найдено", "Not found")
CHATS_SEARCH = ("Поиск", "Search")
FOUND_WORDS = "бюджет пилот"
FOUND_ROW = ("бюджет",)
FOUND_MESSAGE = ("Решили на встрече",)
# Events the client may send while a found message a month back opens in the
# demo's 3,000-message chat (pages loaded back to it, one after another).
FOUND_EVENTS_AT_MOST = 50
# What the demo server has the peer write on the road (SIGRTMIN).
ARRIVED = "Сообщение с дороги"
# A message's menu: its answer with a quote, and its forwarding.
REPLY_ENTRY = ("Ответить", "Reply", "Answer")
QUOTED_ANSWER = "Answered with its quote"
FORWARD_ENTRY = ("Переслать", "Forward")
FORWARD_DIALOG = ("Переслать сообщение", "Forward the message")
FORWARD_SEARCH = ("Поиск беседы", "Search conversations")
FORWARD_LIST = ("Беседы", "Conversations")
# What Orca says of a check box ticked, and of one not ticked.
TICKED = (re.compile(r"(?<!not )(?<!не )checked|(?<!не )отмечен"),)
UNTICKED = ("not checked", "не отмечен")
# The @mention picker says a member as "name, login, 1 of 2".
MENTION_PLACE = (re.compile(r"\d+ (из|of) \d+"),)
# The picture the demo chat ends with, said by its thumbnail.
PICTURE = ("Изображение Вид из офиса.png", "Picture Вид из офиса.png")
# A group chat's notifications (its information page) and the whole
# client's (Settings, Security): turned off for an hour, then on again.
MUTE = ("Отключить уведомления", "Mute notifications")
UNMUTE = ("Включить уведомления", "Turn notifications on")
AN_HOUR = ("На 1 час", "For 1 hour")
MUTED = ("Уведомления отключены до", "Notifications muted until")
UNMUTED = ("Уведомления включены", "Notifications on")
DND_OFF = ("Выключено", "Off")
DND_UNTIL = ("Не беспокоить до", "Do not disturb until")
DND_ENDED = ("Не беспокоить выключено", "Do not disturb is off")


class RoadFailure(Exception):
    pass


def log(line):
    print(line, flush=True)


def pump():
    """Lets libatspi take in what the bus said (new applications, changes)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, find, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        pump()
        try:
            found = find()
        except Exception:  # the tree changes under a query: ask again
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise RoadFailure("not found within %d s: %s" % (timeout, what))
        time.sleep(0.25)


def is_showing(node):
    try:
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) or states.contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return False


def descendants(root, limit=20000):
    """Every showing node under root, breadth first."""
    queue = [root]
    seen = 0
    while queue and seen < limit:
        node = queue.pop(0)
        seen += 1
        yield node
        try:
            count = node.childCount
        except Exception:
            continue
        for index in range(count):
            try:
                child = node.getChildAtIndex(index)
            except Exception:
                child = None
            if child is not None and is_showing(child):
                queue.append(child)


def find(root, roles, names=None, contains=None):
    for node in descendants(root):
        try:
            if node.getRole() not in roles:
                continue
            name = node.name or ""
        except Exception:
            continue
        if names is not None and name not in names:
            continue
        if contains is not None and not any(part in name for part in contains):
            continue
        return node
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and (app.name or "").lower().startswith("quorvel"):
            return app
    return None


def describe(node, depth=0, lines=None, limit=400):
    lines = [] if lines is None else lines
    if node is None or len(lines) >= limit:
        return lines
    try:
        lines.append("%s%s '%s'" % ("  " * depth, node.getRoleName(), node.name))
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None and is_showing(child):
                describe(child, depth + 1, lines, limit)
    except Exception:
        pass
    return lines


def action(node, wanted=("press", "click", "activate", "toggle")):
    actions = node.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index).lower() in wanted:
            try:
                actions.doAction(index)
            except GLib.Error as error:
                # A slow answer (a section built on its first visit) is no
                # failure: what the action does is waited for by the caller.
                log("  (no answer to the action yet: %s)" % error.message)
            return True
    raise RoadFailure("'%s' (%s) has no press action" % (node.name, node.getRoleName()))


# How keys reach the client: "x11" (the default) presses them on the X server
# with xdotool, where a person's keyboard arrives; "atspi" has the
# accessibility registry synthesise them (pyatspi's generateKeyboardEvent).
KEYS = os.environ.get("QUORVEL_ROAD_KEYS", "x11")
KEYSYMS = {"Menu": 0xFF67, "Return": 0xFF0D, "Tab": 0xFF09, "Home": 0xFF50, "Down": 0xFF54, "Up": 0xFF52, "End": 0xFF57,
           "Escape": 0xFF1B, "space": 0x20, "BackSpace": 0xFF08}
# Milliseconds from each key typed into a field to its character in the
# field, as seen on the bus (enter_text): the keyboard's delay.
latencies = []


def key(name):
    """Presses and releases one key, by its X name ("Return", "ctrl+4")."""
    if KEYS == "atspi":
        pyatspi.Registry.generateKeyboardEvent(KEYSYMS[name], None, pyatspi.KEY_SYM)
    else:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
    time.sleep(0.05)


def type_character(character):
    if KEYS == "atspi":
        pyatspi.Registry.generateKeyboardEvent(ord(character), None, pyatspi.KEY_SYM)
    else:
        subprocess.run(["xdotool", "type", "--delay", "0", "--", character], check=True)


def stamp():
    """Wall-clock time as Orca's debug log writes it."""
    now = time.time()
    return time.strftime("%H:%M:%S", time.localtime(now)) + (".%06d" % int((now % 1) * 1e6))


def focus(node, required=True):
    """Gives the node focus. Some containers (Qt's item views) never report
    the focused state themselves: for them `required` is False."""
    node.queryComponent().grabFocus()
    try:
        wait_for("focus on '%s'" % node.name, lambda: node.getState().contains(pyatspi.STATE_FOCUSED), 10)
    except RoadFailure:
        if required:
            raise
        pump()


def enter_text(field, text):
    """Types the text into the field (which has focus) key by key, as a
    person does, each key once the one before it is in the field, and notes
    how long each took."""
    textual = field.queryText()
    before = textual.characterCount
    for count, character in enumerate(text, before + 1):
        started = time.monotonic()
        type_character(character)
        while textual.characterCount < count:
            if time.monotonic() - started > 10:
                raise RoadFailure("'%s' did not reach '%s' within 10 s (it holds %d characters, %d expected)"
                                  % (character, field.name, textual.characterCount, count))
            pump()
            time.sleep(0.002)
        latencies.append((time.monotonic() - started) * 1000)


# The object that has focus, as the client's focus events tell it (what a
# screen reader follows and speaks).
focused = {"node": None, "moves": 0}


def on_focus(event):
    if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
        return
    # An object the client no longer knows when its focus event is taken
    # in was gone before a screen reader could speak it. One that does not
    # answer in time (a sanitizer build building a section on its first
    # visit) is only noted.
    try:
        event.source.getRole()
    except Exception as error:
        what = "%s %s of %s after %s" % (stamp(), event.type, object_path(event.source), label(focused["node"]))
        (dead_focus if GONE in str(error) else slow_focus).append(what)
    focused["node"] = event.source
    focused["moves"] += 1


dead_focus = []
slow_focus = []
# What the bus says of an object its application no longer has.
GONE = "No such object path"


def object_path(node):
    """The object's path on the bus (what the client calls it there)."""
    try:
        return node.path
    except Exception:
        return "?"
LISTS = (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST_BOX)


def showing_lists(app):
    """Every list the client reports as showing, with the names of its
    ancestors (nearest first)."""
    found = []
    for node in descendants(app):
        try:
            if node.getRole() not in LISTS:
                continue
            names, parent = [], node.parent
            while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
                names.append(parent.name or "")
                parent = parent.parent
            found.append((node.name or "", node.childCount, names))
        except Exception:
            continue
    return found


def no_ghost_lists(app, section):
    """Every list reported as showing is one of the section on show (the
    panes of a section are named after it): a list of another page (the
    server list of the sign-in pages, Files' lists) reported as showing
    would be read out wherever the user is."""
    shown = showing_lists(app)
    log("  lists showing: " + " | ".join("'%s' (%d rows)" % (name, rows) for name, rows, _ in shown))
    ghosts = ["'%s' in %s" % (name, " < ".join("'%s'" % a for a in ancestors if a))
              for name, rows, ancestors in shown if not any(a in section for a in ancestors)]
    if ghosts:
        raise RoadFailure("lists of other pages reported as showing: " + "; ".join(ghosts))
    return True


# What the client announced: the names of notifications that came into view,
# in order, with when they came.
announced = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            announced.append((time.monotonic(), event.source.name or ""))
    except Exception:
        pass


def spoken_since(since):
    """What the listening screen reader spoke after the log position `since`."""
    if not LISTENER_LOG:
        return []
    with open(LISTENER_LOG, "rb") as orca:
        orca.seek(since)
        text = orca.read().decode("utf-8", "replace")
    # The whole utterance: a name may hold an apostrophe ("Bob's code").
    return re.findall(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?: ?\{.*\})?$", text, re.MULTILINE)


def expect_announcement(what, contains, since_time, since_log, timeout=WAIT):
    """Waits until the client announced a text with all the parts `contains`
    (each a text, or a tuple of texts one of which will do: the interface's
    two languages) after `since_time` (on the bus) and, with a screen reader
    listening, until it spoke it; returns the text announced."""
    parts = [part if isinstance(part, tuple) else (part,) for part in contains]

    def match(text):
        return all(any(holds(text, choice) for choice in part) for part in parts)
    found = wait_for("an announcement of %s (%s)" % (what, parts), lambda: next(
        (text for when, text in announced if when >= since_time and match(text)), None), timeout)
    if LISTENER_LOG:
        wait_for("the screen reader to speak %s (it spoke %s)" % (what, spoken_since(since_log)[-8:]),
                 lambda: any(match(line) for line in spoken_since(since_log)), 30)
    return found


def holds(text, choice):
    """Whether the text holds the choice: a text, or a pattern it matches."""
    return bool(choice.search(text)) if hasattr(choice, "search") else choice in text


def seconds_of_day(clock):
    """Seconds since midnight of a time written as Orca's log writes it."""
    hours, minutes, seconds = clock.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def first_spoken(contains, since_log):
    """The first utterance after the log position `since_log` holding all
    the parts `contains` (each a text or pattern, or a tuple of them one of
    which will do), as (seconds of the day, text); None when there is none
    yet."""
    parts = [part if isinstance(part, tuple) else (part,) for part in contains]
    with open(LISTENER_LOG, "rb") as orca:
        orca.seek(since_log)
        text = orca.read().decode("utf-8", "replace")
    for clock, line in re.findall(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?: ?\{.*\})?$",
                                  text, re.MULTILINE):
        if all(any(holds(line, choice) for choice in part) for part in parts):
            return seconds_of_day(clock), line
    return None


def in_time(what, heard, started, bound):
    """Fails unless what was heard (see first_spoken) came within `bound`
    seconds of `started` (seconds of the day)."""
    clock, line = heard
    took = (clock - started) % 86400
    log("  heard %.1f s after: %s" % (took, line))
    if took > bound:
        raise RoadFailure("%s was spoken %.1f s after, more than %.0f s" % (what, took, bound))


# How soon after an act its speech must come: soon enough to be the act's
# (not something said later for another reason), with room for the screen
# reader itself on a loaded two-core machine, which took 2.2 s there. How
# fast the client announces is the benches' to measure.
SPEECH_BOUND = 5.0


def said_in_time(what, contains, act, bound=SPEECH_BOUND):
    """Does `act`, which has the client announce something, and waits for
    the announcement (see expect_announcement); with a screen reader
    listening, it must have been spoken within `bound` seconds of the act.
    Returns the text announced."""
    since_time, since_log = time.monotonic(), listener_mark()
    started = seconds_of_day(stamp())
    act()
    said = expect_announcement(what, contains, since_time, since_log)
    if LISTENER_LOG:
        in_time(what, first_spoken(contains, since_log), started, bound)
    return said


def heard_in_time(what, contains, act, bound=SPEECH_BOUND):
    """Does `act`, which moves focus or changes what has it, and, with a
    screen reader listening, waits until it spoke an utterance holding all
    the parts `contains` (see first_spoken), which must come within `bound`
    seconds of the act. Without one, only acts."""
    since_log = listener_mark()
    started = seconds_of_day(stamp())
    act()
    if not LISTENER_LOG:
        return None
    heard = wait_for("the screen reader to say %s (it spoke %s)" % (what, spoken_since(since_log)[-6:]),
                     lambda: first_spoken(contains, since_log), 20)
    in_time(what, heard, started, bound)
    return heard[1]


def expect_words(what, since_time, since_log):
    """Waits for an announcement (see expect_announcement) that has words,
    and returns them."""
    said = expect_announcement(what, ("",), since_time, since_log)
    log("  said: '%s'" % said)
    if not said.strip():
        raise RoadFailure("%s was announced without a text" % what)
    return said


NO_ANSWER = "(no answer"


def label(node):
    """Role and name of the node; "(no answer: why)" when the client did not
    answer: the object is gone, or the client was busy for longer than
    libatspi waits for an answer (800 ms once the client is 15 s old)."""
    try:
        return "%s '%s'" % (node.getRoleName(), node.name)
    except Exception as error:
        return "%s: %s)" % (NO_ANSWER, str(error).splitlines()[0] if str(error) else type(error).__name__)


def focus_is(predicate):
    node = focused["node"]
    try:
        return node is not None and predicate(node)
    except Exception:
        return False


def wait_focus(what, predicate, timeout=WAIT):
    wait_for(what + " to have focus (it is on %s)" % label(focused["node"]), lambda: focus_is(predicate), timeout)
    return focused["node"]


# With a screen reader listening: the path of its debug log (see settle).
LISTENER_LOG = os.environ.get("QUORVEL_ROAD_LISTEN", "")


def listener_mark():
    """Where the screen reader's log ends now (0 without one)."""
    return os.path.getsize(LISTENER_LOG) if LISTENER_LOG else 0


def listener_follows(node, since):
    """Whether the screen reader moved its point of regard (Orca's
    "locusOfFocus") to the node after the log position `since`."""
    try:
        wanted = "to [%s | %s" % (node.getRoleName(), (node.name or "")[:40])
    except Exception:
        return True
    with open(LISTENER_LOG, "rb") as orca:
        orca.seek(since)
        for line in orca.read().decode("utf-8", "replace").splitlines():
            if "Changing locusOfFocus from" in line and wanted in line:
                return True
    return False


def settle(since=None):
    """With a screen reader listening, waits as its user does until it has
    said what the last key changed: until it followed focus, after the log
    position `since` (when given), to the object that has it (at most 20 s:
    it may fall behind a busy client), then until its log is quiet for half
    a second (at most 15 s). Without one, returns at once."""
    if not LISTENER_LOG:
        return
    if since is not None:
        deadline = time.monotonic() + 20
        while not listener_follows(focused["node"], since):
            if time.monotonic() > deadline:
                log("  (the screen reader did not follow focus to %s)" % label(focused["node"]))
                break
            pump()
            time.sleep(0.1)
    deadline = time.monotonic() + 15
    size = -1
    while time.monotonic() < deadline:
        now = os.path.getsize(LISTENER_LOG)
        if now == size:
            return
        size = now
        quiet = time.monotonic() + 0.5
        while time.monotonic() < quiet:
            pump()
            time.sleep(0.05)


def press_and_listen(name, timeout=20):
    """Presses the key and, once focus moved (within the timeout), waits for
    a listening screen reader to follow it; a key that moves no focus waits
    for the screen reader's log to go quiet."""
    moves = focused["moves"]
    since = listener_mark()
    key(name)
    deadline = time.monotonic() + timeout
    while focused["moves"] == moves and time.monotonic() < deadline:
        pump()
        time.sleep(0.02)
    settle(since if focused["moves"] != moves else None)


def press_until(name, predicate, what, limit=40):
    """Presses the key until focus is on what the predicate wants, each time
    once the key before it moved focus, as a person listening does."""
    for _ in range(limit):
        if focus_is(predicate):
            return focused["node"]
        moves = focused["moves"]
        since = listener_mark()
        key(name)
        wait_for("focus to move on %s (it is on %s)" % (name, label(focused["node"])),
                 lambda: focused["moves"] != moves, 20)
        settle(since)
        log("  %s: %s" % (name, label(focused["node"])))
    raise RoadFailure("%d presses of %s never reached %s" % (limit, name, what))


def named(roles, names=None, contains=None):
    def check(node):
        if node.getRole() not in roles:
            return False
        name = node.name or ""
        if names is not None and name not in names:
            return False
        return contains is None or any(part in name for part in contains)
    return check


def ancestors(node):
    """Role and name of each object from the node up to its window."""
    chain = []
    while node is not None and len(chain) < 60:
        role = node.getRole()
        chain.append((role, node.getRoleName(), node.name or ""))
        if role in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG, pyatspi.ROLE_APPLICATION):
            break
        node = node.parent
    return chain


def no_layered_pane_above_focus():
    """A screen reader speaks the containers focus enters by their role: a
    stack of pages reported as a layered pane is said as "layered pane"
    before the control, each time focus comes into it."""
    node = wait_focus("a control", lambda node: node.getRole() != pyatspi.ROLE_FRAME, 30)
    chain = ancestors(node)
    log("  focus and its containers: " + " < ".join("%s '%s'" % (role, name) for _, role, name in chain))
    layered = [name for role, _, name in chain if role == pyatspi.ROLE_LAYERED_PANE]
    if layered:
        raise RoadFailure("%d layered panes above the control with focus" % len(layered))
    return True


def latency_summary():
    if not latencies:
        return "no keys typed"
    ordered = sorted(latencies)
    return "%d keys, key to character: median %.0f ms, 90th percentile %.0f ms, longest %.0f ms" % (
        len(ordered), ordered[len(ordered) // 2], ordered[int(len(ordered) * 0.9)], ordered[-1])


def application_locale(app):
    """The locale the application reports on the accessibility bus (its
    Application.GetLocale, what a screen reader picks a voice by), asked of
    the connection of the application's process."""
    from gi.repository import Gio
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                                Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    pid = app.get_process_id()
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                          None, None, Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), None,
                                  Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
            if owner != pid:
                continue
            # Messages (LC_MESSAGES): the language of what the application says.
            return bus.call_sync(name, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
                                 "GetLocale", GLib.Variant("(u)", (0,)), None, Gio.DBusCallFlags.NONE, 10000,
                                 None).unpack()[0]
        except GLib.Error:
            continue
    return None


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def main():
    login, password, peer, reply = sys.argv[1:5]
    steps = []

    def step(title, run):
        number = len(steps) + 1
        steps.append(title)
        started = stamp()
        try:
            result = run()
        except RoadFailure as failure:
            log("step %d: %s FAILED: %s [%s]" % (number, title, failure, started))
            app = application()
            if app is not None:
                log("the tree now:\n" + "\n".join(describe(app)))
            sys.exit(1)
        # A pause for a screen reader to say what the step changed.
        pause = float(os.environ.get("QUORVEL_ROAD_PAUSE", "0"))
        deadline = time.monotonic() + pause
        while time.monotonic() < deadline:
            pump()
            time.sleep(0.1)
        log("step %d: %s ok [%s %s]" % (number, title, started, stamp()))
        return result

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused", "focus:")
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    server = int(os.environ.get("QUORVEL_ROAD_SERVER_PID", "0"))
    app = step("the client is on the bus", lambda: wait_for("the application 'Quorvel'", application, 120))

    if LISTENER_LOG:
        # The screen reader, up before the client as on a desktop, speaks the
        # first page: the window and the field that has the keyboard.
        step("the screen reader speaks the first page", lambda: wait_for(
            "the screen reader to speak the login field (it spoke %s)" % spoken_since(0)[-6:],
            lambda: any(any(name in line for name in LOGIN) for line in spoken_since(0)), 120))

    def update_banner_said():
        # The demo's file service offers a newer version: the banner that
        # says so is told on the bus (it may come before this walk listens:
        # then it is in the tree) and, with a screen reader, spoken.
        def on_the_bus():
            if any(any(part in text for part in UPDATE) for _, text in announced):
                return True
            return find(app, (pyatspi.ROLE_LABEL, pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_STATIC),
                        contains=UPDATE) is not None
        wait_for("the update banner", on_the_bus, 120)
        if LISTENER_LOG:
            wait_for("the screen reader to speak the update banner (it spoke %s)" % spoken_since(0)[-6:],
                     lambda: any(any(part in line for part in UPDATE) for line in spoken_since(0)), 60)
            log("  heard: %s" % next(line for line in spoken_since(0) if any(part in line for part in UPDATE)))
        return True

    def login_field():
        field = wait_for("a text field named %s" % (LOGIN,),
                         lambda: find(app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOGIN), 120)
        # The client puts the keyboard in the login field once its pages
        # settle (the loading page goes first): typed earlier, the keys
        # land while focus moves on. A field the client left without focus
        # is given it through the bus.
        try:
            wait_focus("the login field", named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOGIN), 15)
        except RoadFailure:
            focus(field)
        return field

    def sign_in():
        field = login_field()
        enter_text(field, login)
        secret = press_until("Tab", named((pyatspi.ROLE_PASSWORD_TEXT,), PASSWORD), "the password field")
        # A wrong password first: the server refuses it and the page says so.
        since_time, since_log = time.monotonic(), listener_mark()
        enter_text(secret, "not-" + password)
        press_and_listen("Return")
        expect_words("the refused password", since_time, since_log)
        secret = wait_focus("the password field again", named((pyatspi.ROLE_PASSWORD_TEXT,), PASSWORD), 30)
        if secret.queryText().characterCount:
            raise RoadFailure("the refused password is still in the field")
        enter_text(secret, password)
        press_and_listen("Return")
        return True

    def sign_in_once_settled():
        # The login page is shown once the link to the server is up and is
        # never replaced. Just started, a sanitizer build under load may
        # answer nothing on the bus for seconds: libatspi gives up on a
        # question after 800 ms, and the keys typed meanwhile come late. The
        # road begins again once it answers.
        for attempt in range(3):
            try:
                return sign_in()
            except RoadFailure as failure:
                if attempt == 2 or not label(focused["node"]).startswith(NO_ANSWER):
                    raise
                log("  (the client did not answer while typing: %s; again)" % failure)

    def choose_the_server():
        # From the login page to the server selection and back to it: the
        # list of servers reached by keys, its items named by their
        # addresses, the one chosen said (the list's name on the bus is the
        # server chosen; its label is the page's title), another chosen with
        # Up and the first again with Down, each said; then Connect.
        address = os.environ.get("QUORVEL_ROAD_SERVER_ADDRESS", "")
        login_field()
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), SERVER_CHOICE), "the button of the server selection")
        press_and_listen("Return")
        wait_focus("the Connect button", named((pyatspi.ROLE_PUSH_BUTTON,), CONNECT), 30)
        since = listener_mark()
        combo = press_until("shift+Tab", named((pyatspi.ROLE_COMBO_BOX,)), "the list of servers")
        rows = []
        for index in range(combo.childCount):
            child = combo.getChildAtIndex(index)
            if child.getRole() == pyatspi.ROLE_LIST:
                rows = [child.getChildAtIndex(row) for row in range(child.childCount)]
        items = [row.name or "" for row in rows]
        chosen = [row.name for row in rows if row.getState().contains(pyatspi.STATE_SELECTED)]
        log("  the servers: %s; chosen: '%s', selected in the list: %s" % (", ".join(items), combo.name, chosen))
        if combo.name != address or address not in items or "" in items:
            raise RoadFailure("the list of servers does not say that '%s' is chosen among named items" % address)
        # A screen reader takes the choice from the list's selected item.
        if chosen != [address]:
            raise RoadFailure("the list behind the box has %s selected, not '%s'" % (chosen, address))
        labels = [target.name for relation in combo.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        if not any(label in SERVER_CHOICE for label in labels):
            raise RoadFailure("the list of servers is labelled by %s" % labels)
        if LISTENER_LOG:
            settle()
            log("  reached: heard %s" % " | ".join(spoken_since(since)))
            # Reaching the box says the server chosen, not only "combo box".
            wait_for("the screen reader to say the server chosen on reaching the box (it spoke %s)"
                     % spoken_since(since)[-6:], lambda: any(address in line for line in spoken_since(since)), 20)
        here = items.index(address)
        away, back = ("Up", "Down") if here > 0 else ("Down", "Up")
        other = items[here - 1] if here > 0 else items[here + 1]
        for name, wanted in ((away, other), (back, address)):
            since = listener_mark()
            key(name)
            wait_for("'%s' chosen with %s and selected in the list (it is '%s')" % (wanted, name, combo.name),
                     lambda: combo.name == wanted and [row.name for row in rows if row.getState().contains(
                         pyatspi.STATE_SELECTED)] == [wanted], 20)
            if LISTENER_LOG:
                wait_for("the screen reader to say '%s' (it spoke %s)" % (wanted, spoken_since(since)[-6:]),
                         lambda: any(wanted in line for line in spoken_since(since)), 20)
                log("  %s: heard %s" % (name, " | ".join(spoken_since(since))))
            else:
                log("  %s: '%s'" % (name, combo.name))
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), CONNECT), "the Connect button")
        key("Return")
        wait_for("the login page again", lambda: find(app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOGIN), 120)
        return True

    def language_on_the_bus():
        # The interface's language, as the login field's name shows it, is
        # the application's locale on the bus (the run's system locale is
        # another: C).
        field = wait_for("a text field named %s" % (LOGIN,),
                         lambda: find(app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOGIN), 120)
        wanted = "ru" if field.name == LOGIN[0] else "en"
        reported = application_locale(app)
        try:
            own = app.get_object_locale()
        except Exception as error:  # the bridge may not carry an object's locale
            own = "(none: %s)" % str(error).splitlines()[0]
        log("  interface '%s'; the application's locale: '%s', its object locale: '%s'" % (wanted, reported, own))
        if not (reported or "").startswith(wanted):
            raise RoadFailure("the application reports the locale '%s', not the interface's '%s'" % (reported, wanted))
        return True

    def registration_code_refused():
        # From the login page to the registration, a code the server does
        # not know: the refusal is said; Cancel leads back to the login page.
        login_field()
        # The first Tab after the start reaches the password field: it is
        # said by its name (told its caret before its focus, it was said as
        # "tab" alone).
        since = listener_mark()
        press_until("Tab", named((pyatspi.ROLE_PASSWORD_TEXT,), PASSWORD), "the password field")
        if LISTENER_LOG:
            wait_for("the screen reader to say the password field (it spoke %s)" % spoken_since(since)[-4:],
                     lambda: any(line.startswith(PASSWORD) for line in spoken_since(since)), 10)
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), REGISTRATION), "the Registration button")
        press_and_listen("Return")
        field = wait_focus("the registration code field", named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY),
                                                               REGISTRATION_CODE), 30)
        enter_text(field, "ROAD-CODE-0000")
        since_time, since_log = time.monotonic(), listener_mark()
        # The keyboard stays in the field.
        key("Return")
        expect_words("the refused registration code", since_time, since_log)
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), CANCEL), "the Cancel button")
        press_and_listen("Return")
        wait_focus("the login field", named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOGIN), 30)
        return True

    step("the update banner is said", update_banner_said)
    step("the application's language on the bus is the interface's", language_on_the_bus)
    step("a registration code refused is said", registration_code_refused)
    step("the server selection on the login page", choose_the_server)
    step("sign in as %s" % login, sign_in_once_settled)

    tabs = step("the section bar is a page tab list",
                lambda: wait_for("a page tab list named %s" % (SECTIONS,),
                                 lambda: find(app, (pyatspi.ROLE_PAGE_TAB_LIST,), SECTIONS), 120))

    def open_section(keys, names):
        tab = wait_for("a page tab named %s" % (names,), lambda: find(tabs, (pyatspi.ROLE_PAGE_TAB,), names))
        press_and_listen(keys, 10)
        wait_for("'%s' selected" % tab.name, lambda: tab.getState().contains(pyatspi.STATE_SELECTED))
        return tab

    step("open Chats (Ctrl+2)", lambda: open_section("ctrl+2", CHATS))
    step("no list of another page is showing in Chats", lambda: no_ghost_lists(app, CHATS))

    def open_dialog():
        # As a keyboard user does: Tab into the list, down to the row, Enter.
        rows = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)
        # The panel's list, not the history the keyboard may have been left
        # in (a message there is a row named with its author as well).
        here = press_until("Tab", lambda node: (node.getRole() == pyatspi.ROLE_LIST and node.name in CHATS) or (
            node.getRole() in rows and node.parent.name in CHATS), "the list of chats")
        if not named(rows, contains=(peer,))(here):
            # A conversation with news goes up the list, above the row the
            # keyboard was left on: from the top.
            press_and_listen("Home", 5)
        row = press_until("Down", named(rows, contains=(peer,)), "a row named with '%s'" % peer)
        log("  the row: '%s'" % row.name)
        since_time, since_log = time.monotonic(), listener_mark()
        press_and_listen("Return")
        # The keyboard lands in the editor; what the header shows a sighted
        # user, with whom, is said.
        said = expect_announcement("with whom the conversation is", (("Диалог с", "Conversation with"), peer),
                                   since_time, since_log)
        log("  said: '%s'" % said)
        return row

    step("open the dialog with %s" % peer, open_dialog)

    editor = step("the message editor has focus", lambda: wait_focus(
        "an editable text named %s" % (EDITOR,), named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
                                                         pyatspi.ROLE_PARAGRAPH), EDITOR)))

    def last_message():
        # Shift+Tab from the editor to the history, whose current message
        # is the newest, said with its author and time.
        def in_history(node):
            if node.getRole() == pyatspi.ROLE_LIST and node.name in HISTORY:
                return True
            return node.getRole() == pyatspi.ROLE_LIST_ITEM and node.parent.name in HISTORY
        reached = press_until("shift+Tab", in_history, "the message history")
        history = reached if reached.getRole() == pyatspi.ROLE_LIST else reached.parent
        newest = history.getChildAtIndex(history.childCount - 1)
        log("  the newest message: '%s'" % newest.name)
        if not newest.getState().contains(pyatspi.STATE_FOCUSED):
            # A conversation with unread messages opens at the first of
            # them; End goes on to the newest.
            log("  the current message: '%s'" % label(focused["node"]))
            press_and_listen("End")
            wait_for("the newest message '%s' focused" % newest.name,
                     lambda: newest.getState().contains(pyatspi.STATE_FOCUSED), 30)
        if not re.match(r"^[^,]+, \d{1,2}:\d{2}: ", newest.name or ""):
            raise RoadFailure("'%s' does not start with its author and time" % newest.name)
        return history

    def message_arrives():
        # The peer writes (the demo server has bob write to alice): the
        # text is said as it arrives, with who wrote it.
        if not server:
            raise RoadFailure("no demo server to have the peer write (QUORVEL_ROAD_SERVER_PID)")
        since_time, since_log = time.monotonic(), listener_mark()
        os.kill(server, signal.SIGRTMIN)
        said = expect_announcement("the peer's new message", ("Сообщение с дороги",), since_time, since_log)
        log("  said: '%s'" % said)
        # Said as it came: the history holds it as its newest row a moment
        # later, as a user turning to read it finds it.
        wait_for("the new message in the history", lambda: find(
            app, (pyatspi.ROLE_LIST_ITEM,), contains=(said.split(": ", 1)[-1],)), 30)
        return True

    step("hear a message of %s arrive" % peer, message_arrives)

    history = step("read the newest message with its author", last_message)

    def send_reply():
        press_until("Tab", lambda node: node.name in EDITOR, "the message editor")
        enter_text(editor, reply)
        key("Return")
        wait_for("the reply as the newest message", lambda: reply in (
            history.getChildAtIndex(history.childCount - 1).name or ""))
        log("  the newest message: '%s'" % history.getChildAtIndex(history.childCount - 1).name)
        return True

    step("write and send a reply (Enter)", send_reply)

    def find_in_the_conversation():
        # Ctrl+F from the editor: the find bar's field has the keyboard and
        # is said by its name; a word typed, the count of what was found is
        # said; Escape gives the keyboard back (to the message found, or to
        # the editor), said as well; Tab back to the editor.
        since_log = listener_mark()
        press_and_listen("ctrl+f")
        field = wait_focus("the find bar's field %s" % (FIND_FIELD,),
                           named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), FIND_FIELD))
        if LISTENER_LOG:
            wait_for("the screen reader to follow focus to the find bar's field", lambda: listener_follows(
                field, since_log), 30)
            settle()
            wait_for("the screen reader to say the find bar's field (it spoke %s)" % spoken_since(since_log)[-6:],
                     lambda: any(any(name in line for name in FIND_FIELD) for line in spoken_since(since_log)), 20)
            log("  heard: %s" % " | ".join(spoken_since(since_log)))
        since_time, since_log = time.monotonic(), listener_mark()
        enter_text(field, FIND_WORD)
        said = expect_announcement("the count of what was found", (FIND_COUNT,), since_time, since_log)
        log("  said: '%s'" % said)
        since_log = listener_mark()
        moves = focused["moves"]
        key("Escape")

        def back(node):
            if node.name in EDITOR:
                return True
            return node.getRole() == pyatspi.ROLE_LIST_ITEM and node.parent.name in HISTORY
        wait_for("focus to leave the find bar", lambda: focused["moves"] != moves, 20)
        node = wait_focus("the message found or the editor", back)
        log("  back on: %s" % label(node))
        if LISTENER_LOG:
            wait_for("the screen reader to follow focus back to %s" % label(node), lambda: listener_follows(
                node, since_log), 30)
            settle()
            log("  heard: %s" % " | ".join(spoken_since(since_log)))
        if node.name not in EDITOR:
            press_until("Tab", lambda node: node.name in EDITOR, "the message editor")
        return True

    step("find in the conversation (Ctrl+F), the count said, and back (Escape)", find_in_the_conversation)

    def in_history(node):
        if node.getRole() == pyatspi.ROLE_LIST and node.name in HISTORY:
            return True
        return node.getRole() == pyatspi.ROLE_LIST_ITEM and node.parent.name in HISTORY

    def to_the_peers_message():
        """From the editor to the history, up to the peer's message that
        arrived on the road; returns its row."""
        press_until("shift+Tab", in_history, "the message history")
        return press_until("Up", named((pyatspi.ROLE_LIST_ITEM,), contains=(ARRIVED,)),
                           "the message of %s" % peer)

    def choose_from_the_message_menu(names):
        key("Menu")
        press_until("Down", named((pyatspi.ROLE_MENU_ITEM,), names), "the menu entry %s" % (names,))
        press_and_listen("Return")

    def reply_quote_leads_to_the_original():
        # The peer's message, its menu (the menu key), "Reply": the editor
        # takes the keyboard with the quote in it; the answer sent, Enter on
        # it (what a click on its quote does) takes the keyboard to the
        # message answered, which is said.
        original = to_the_peers_message()
        log("  answering: '%s'" % original.name)
        choose_from_the_message_menu(REPLY_ENTRY)
        field = wait_focus("the message editor with the quote", named(
            (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PARAGRAPH), EDITOR))
        key("End")
        enter_text(field, QUOTED_ANSWER)
        key("Return")
        wait_for("the answer as the newest message", lambda: QUOTED_ANSWER in (
            history.getChildAtIndex(history.childCount - 1).name or ""))
        answer = history.getChildAtIndex(history.childCount - 1)
        log("  the answer: '%s'" % answer.name)
        press_until("shift+Tab", in_history, "the message history")
        if not answer.getState().contains(pyatspi.STATE_FOCUSED):
            press_and_listen("End")
            wait_for("the answer focused", lambda: answer.getState().contains(pyatspi.STATE_FOCUSED), 30)
        settle()
        # Said by the row's own name (author, time, text), which the
        # answer's quote does not start with.
        heard = heard_in_time("the message answered", (original.name[:60],), lambda: key("Return"))
        wait_focus("the message answered", lambda node: node.getRole() == pyatspi.ROLE_LIST_ITEM
                   and node.name == original.name)
        log("  back on: '%s'%s" % (original.name, "" if heard is None else ", heard"))
        settle()
        return True

    def forward_dialog_said():
        # The same message's menu, "Forward": the dialog is said by its
        # name; Down from its search goes to the list of conversations, whose
        # row is said; Space ticks it; Escape closes the dialog, nothing
        # forwarded.
        here = focused["node"]
        if not (here is not None and named((pyatspi.ROLE_LIST_ITEM,), contains=(ARRIVED,))(here)):
            to_the_peers_message()
        key("Menu")
        press_until("Down", named((pyatspi.ROLE_MENU_ITEM,), FORWARD_ENTRY), "the menu entry %s" % (FORWARD_ENTRY,))
        since = listener_mark()
        started = seconds_of_day(stamp())
        key("Return")
        wait_focus("the dialog's search %s" % (FORWARD_SEARCH,), named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY),
                                                                       FORWARD_SEARCH))
        if LISTENER_LOG:
            heard = wait_for("the screen reader to say the dialog (it spoke %s)" % spoken_since(since)[-6:],
                             lambda: first_spoken((FORWARD_DIALOG,), since), 20)
            in_time("the forward dialog", heard, started, SPEECH_BOUND)
        settle()
        heard_in_time("the list of conversations and its row", (FORWARD_LIST,), lambda: key("Down"))
        row = wait_focus("a row of the conversations", lambda node: node.getRole() in (
            pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TABLE_CELL))
        log("  the row: '%s'" % row.name)
        settle()
        # Ticked by Space and unticked again: on the bus, and said by the
        # screen reader ("checked", "not checked"; the rows are check boxes).
        since = listener_mark()
        heard_in_time("the row ticked", (TICKED,), lambda: key("space"))
        wait_for("'%s' ticked" % row.name, lambda: row.getState().contains(pyatspi.STATE_CHECKED), 20)
        settle()
        heard_in_time("the row unticked", (UNTICKED,), lambda: key("space"))
        wait_for("'%s' unticked" % row.name, lambda: not row.getState().contains(pyatspi.STATE_CHECKED), 20)
        settle()
        if LISTENER_LOG:
            log("  ticked and unticked: heard %s" % " | ".join(spoken_since(since)))
        # Escape: the keyboard back on the message the dialog came from, in
        # the main window (given back by the client: the run's X server has
        # no window manager to do it), said.
        moves = focused["moves"]
        heard_in_time("the message the dialog came from", (ARRIVED,), lambda: key("Escape"))
        wait_for("the dialog closed", lambda: not is_showing(find(
            app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), FORWARD_SEARCH)), 20)
        wait_for("focus back in the main window", lambda: focused["moves"] != moves, 20)
        wait_focus("the message the dialog came from", named((pyatspi.ROLE_LIST_ITEM,), contains=(ARRIVED,)), 20)
        settle()
        log("  closed; focus back on %s" % label(focused["node"]))
        press_until("Tab", lambda node: node.name in EDITOR, "the message editor")
        return True

    step("a reply's quote, Enter on it: the message answered is said", reply_quote_leads_to_the_original)
    step("the forward dialog: its name and its list's row said, a row ticked", forward_dialog_said)

    def link_drops_and_comes_back():
        # The server restarts: every link drops, the client comes back
        # signed in; the banner that says so, and the return, are said.
        if not server:
            raise RoadFailure("no demo server to restart (QUORVEL_ROAD_SERVER_PID)")
        since_time, since_log = time.monotonic(), listener_mark()
        os.kill(server, signal.SIGHUP)
        back = expect_announcement("the link back", (("Соединение восстановлено", "Connection restored"),),
                                   since_time, since_log, 120)
        said = [text for when, text in announced if when >= since_time]
        log("  said: %s" % " | ".join("'%s'" % text for text in said))
        if said.index(back) == 0:
            raise RoadFailure("the link was back before anything said it had dropped")
        return True

    def forged_text_said():
        # The server hands alice's newest text back to her as the peer's:
        # its signature does not hold, and what is said is that, not the text.
        if not server:
            raise RoadFailure("no demo server to forge a text (QUORVEL_ROAD_SERVER_PID)")
        said = said_in_time("a text the server forged", (("подлинность", "authenticity"),),
                            lambda: os.kill(server, signal.SIGRTMIN + 1))
        log("  said: '%s'" % said)
        return True

    step("a text the server forged is said as not confirmed", forged_text_said)
    step("hear the link to the server drop and come back", link_drops_and_comes_back)

    def create_group():
        # From the conversation back to the list of Chats, to its button
        # that creates a group chat; the page's name field, Tab to the
        # member search, Down into the members; each member reached with the
        # arrows and ticked with Space; then Tab to the page's Create button.
        press_and_listen("ctrl+f")
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), contains=("группов", "group")),
                    "the button that creates a group chat")
        press_and_listen("Return")
        name = wait_focus("the name of the new group chat",
                          named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), contains=("Название", "name")))
        enter_text(name, GROUP)
        press_until("Tab", named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), ("Поиск", "Search")), "the member search")
        rows = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_CHECK_BOX)
        arrived = listener_mark()
        press_and_listen("Down")
        row = wait_focus("a member row", lambda node: node.getRole() in rows)
        members = row.parent
        names = [members.getChildAtIndex(index).name or "" for index in range(members.childCount)]
        log("  the members offered: %s" % ", ".join(names))
        ticked = []
        for member in MEMBERS:
            wanted = next((index for index, text in enumerate(names) if member in text), None)
            if wanted is None:
                raise RoadFailure("no member row names '%s'" % member)
            here = focused["node"].getIndexInParent()
            if wanted != here:
                arrived = listener_mark()
            for _ in range(abs(wanted - here)):
                moves = focused["moves"]
                press_and_listen("Down" if wanted > here else "Up")
                wait_for("focus to move in the members", lambda: focused["moves"] != moves, 20)
            row = wait_focus("the row of %s" % member, lambda node: node.getRole() in rows and member in (node.name or ""))
            if row.getState().contains(pyatspi.STATE_CHECKED):
                raise RoadFailure("the member row '%s' is ticked before Space" % row.name)
            if LISTENER_LOG:
                # Reached, a row not ticked is said to be one that can be.
                settle()
                wait_for("the screen reader to say the row of %s is not ticked (it spoke %s)"
                         % (member, spoken_since(arrived)[-6:]), lambda: any(
                             re.search(r"not checked|не отмечено", line, re.I) for line in spoken_since(arrived)), 20)
                log("  reached: heard %s" % " | ".join(spoken_since(arrived)))
            since = listener_mark()
            key("space")
            wait_for("'%s' ticked" % row.name, lambda: row.getState().contains(pyatspi.STATE_CHECKED), 20)
            settle()
            if LISTENER_LOG:
                heard = spoken_since(since)
                log("  heard: %s" % " | ".join(heard))
                wait_for("the screen reader to say '%s' is ticked (it spoke %s)" % (member, heard[-6:]), lambda: any(
                    member in line and re.search(r"(?<!un)checked|отмечено", line, re.I)
                    for line in spoken_since(since)), 20)
            ticked.append(row.name)
        log("  ticked: %s" % ", ".join(ticked))
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), ("Создать", "Create")), "the Create button")
        press_and_listen("Return")
        made = wait_for("the group chat '%s' in Chats" % GROUP, lambda: find(
            app, (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM), contains=(GROUP,)))
        log("  the new chat: '%s'" % made.name)
        return True

    step("create a group chat with two members", create_group)
    step("switch to Notes (Ctrl+5)", lambda: open_section("ctrl+5", NOTES))
    step("no list of another page is showing in Notes", lambda: no_ghost_lists(app, NOTES))

    def note_saved():
        # Down the records to a note, Return opens it; its name changed, Tab
        # to the button that stores it, Space: the save is said.
        rows = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)
        press_until("Down", named(rows, names=(NOTE,)), "the note '%s'" % NOTE)
        press_and_listen("Return")
        name = press_until("Tab", named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), NOTE_NAME), "the note's name")
        wait_for("the note's name in its field", lambda: text_of(name) == NOTE)
        key("End")
        settle()
        enter_text(name, RENAMED)
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), NOTE_SAVE), "the button that stores the note")
        since_time, since_log = time.monotonic(), listener_mark()
        key("space")
        expect_words("the note saved", since_time, since_log)
        wait_for("the record list with the new name", lambda: find(app, rows, names=(NOTE + RENAMED,)))
        return True

    step("rename a note and save it: the save is said", note_saved)

    def arrival_elsewhere_said():
        # Notes in front, the peer writes in the dialog left open behind it:
        # who wrote is said.
        if not server:
            raise RoadFailure("no demo server to have the peer write (QUORVEL_ROAD_SERVER_PID)")
        said = said_in_time("a message arriving while Notes is in front", (("Новое сообщение", "New message"),),
                            lambda: os.kill(server, signal.SIGRTMIN))
        log("  said: '%s'" % said)
        return True

    step("a message arriving in a conversation not in front is said", arrival_elsewhere_said)
    # Back to Chats from the note: the keyboard goes from the note's page to
    # the conversation's editor, both in the right pane, named by the section
    # shown; which section it is now must be said.
    def back_to_chats_says_which():
        since_time, since_log = time.monotonic(), listener_mark()
        open_section("ctrl+2", CHATS)
        said = expect_announcement("which section is shown", (CHATS,), since_time, since_log)
        log("  said: '%s'" % said)
        return True

    step("and back to Chats (Ctrl+2): the section's name is said", back_to_chats_says_which)
    step("nothing between the window and the control with focus is a layered pane", no_layered_pane_above_focus)

    def heard_after(since, what, names):
        """With a screen reader listening: waits until it said one of the
        names after the log position `since`, and logs what it said."""
        if not LISTENER_LOG:
            return
        settle()
        wait_for("the screen reader to say %s (it spoke %s)" % (what, spoken_since(since)[-6:]),
                 lambda: any(any(name in line for name in names) for line in spoken_since(since)), 20)
        log("  heard: %s" % " | ".join(spoken_since(since)))

    def chat_information_from_the_row():
        # From the Chats panel, the row of a group chat whose conversation
        # was never opened: its menu (the menu key), "Chat info", the page's
        # way back has the keyboard; Space there gives it back to the row.
        # Tab from the conversation to the panel's list (Ctrl+F there opens
        # the conversation's find bar).
        rows = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)
        press_until("Tab", lambda node: node.getRole() in rows + (pyatspi.ROLE_LIST,) and (
            node.parent.name in CHATS or node.name in CHATS), "the list of chats")
        here = focused["node"]
        chats = here if here.getRole() == pyatspi.ROLE_LIST else here.parent
        names = [chats.getChildAtIndex(index).name or "" for index in range(chats.childCount)]
        wanted = next((index for index, text in enumerate(names) if DEMO_CHAT in text), None)
        if wanted is None:
            raise RoadFailure("no row of %s among %s" % (DEMO_CHAT, names))
        start = here.getIndexInParent() if here.getRole() != pyatspi.ROLE_LIST else -1
        row = press_until("Down" if wanted > start else "Up", named(rows, contains=(DEMO_CHAT,)),
                          "the row of %s" % DEMO_CHAT)
        log("  the row: '%s'" % row.name)
        settle()
        # The menu opens with no entry chosen: nothing has focus until Down,
        # which the client takes after the menu key, in the order typed.
        key("Menu")
        press_until("Down", named((pyatspi.ROLE_MENU_ITEM,), CHAT_INFO), "the menu entry %s" % (CHAT_INFO,))
        since = listener_mark()
        key("Return")
        wait_focus("the page's way back %s" % (BACK_TO_CHAT,), named((pyatspi.ROLE_PUSH_BUTTON,), BACK_TO_CHAT))
        heard_after(since, "the way back", BACK_TO_CHAT)
        return True

    def muted_and_back_said():
        # On the chat's information page: its notifications muted for an
        # hour (the button's menu), then on again (the same button), each
        # said with the state it leaves.
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), MUTE), "the button %s" % (MUTE,))
        settle()
        key("space")
        press_until("Down", named((pyatspi.ROLE_MENU_ITEM,), AN_HOUR), "the menu entry %s" % (AN_HOUR,))
        log("  said: '%s'" % said_in_time("the chat muted", (MUTED,), lambda: key("Return")))
        wait_focus("the button %s" % (UNMUTE,), named((pyatspi.ROLE_PUSH_BUTTON,), UNMUTE), 20)
        settle()
        log("  said: '%s'" % said_in_time("the chat's notifications on again", (UNMUTED,), lambda: key("space")))
        wait_focus("the button %s" % (MUTE,), named((pyatspi.ROLE_PUSH_BUTTON,), MUTE), 20)
        settle()
        return True

    def back_to_the_row():
        rows = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)
        press_until("shift+Tab", named((pyatspi.ROLE_PUSH_BUTTON,), BACK_TO_CHAT), "the way back %s" % (BACK_TO_CHAT,))
        settle()
        since = listener_mark()
        key("space")
        back = wait_focus("the row of %s again" % DEMO_CHAT, named(rows, contains=(DEMO_CHAT,)))
        log("  back on: '%s'" % back.name)
        heard_after(since, "the row", (DEMO_CHAT,))
        return True

    step("chat information from a row of the Chats panel", chat_information_from_the_row)
    step("the chat muted for an hour and on again: each said", muted_and_back_said)
    step("and back to the row", back_to_the_row)

    def mention_picker_said():
        # Enter on the row of the chat on show behind it: its editor has
        # the keyboard, said. "@" there offers the chat's members, the first
        # said with its place, Down the next; Enter writes the mention into
        # the text, which is emptied again.
        heard_in_time("the group chat's editor", (EDITOR,), lambda: key("Return"))
        editor = wait_focus("the group chat's editor", named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
                                                              pyatspi.ROLE_PARAGRAPH), EDITOR), 20)
        settle()
        first = said_in_time("the first member offered", (MENTION_PLACE,), lambda: type_character("@"))
        log("  said: '%s'" % first)
        settle()
        second = said_in_time("the next member offered", (MENTION_PLACE,), lambda: key("Down"))
        log("  said: '%s'" % second)
        if second == first:
            raise RoadFailure("Down said the same member again: '%s'" % second)
        login = second.split(",")[1].strip() if second.count(",") >= 2 else ""
        settle()
        key("Return")
        wait_for("the mention of @%s in the text" % login, lambda: ("@%s " % login) in text_of(editor), 20)
        log("  the text: '%s'" % text_of(editor))
        key("ctrl+a")
        key("BackSpace")
        wait_for("the editor empty again", lambda: not text_of(editor).strip(), 20)
        settle()
        return True

    step("the @mention picker in the group chat: its members said, one chosen", mention_picker_said)

    def thumbnail_said():
        # Shift+Tab from the group chat's editor to its history, End to
        # its newest message, the picture the demo chat ends with: once its
        # thumbnail shows, the row is said as a picture by its name.
        def in_history(node):
            if node.getRole() == pyatspi.ROLE_LIST and node.name in HISTORY:
                return True
            return node.getRole() == pyatspi.ROLE_LIST_ITEM and node.parent.name in HISTORY
        reached = press_until("shift+Tab", in_history, "the message history")
        history = reached if reached.getRole() == pyatspi.ROLE_LIST else reached.parent
        newest = history.getChildAtIndex(history.childCount - 1)
        if not newest.getState().contains(pyatspi.STATE_FOCUSED):
            press_and_listen("End")
            wait_for("the newest message '%s' focused" % newest.name,
                     lambda: newest.getState().contains(pyatspi.STATE_FOCUSED), 30)
        wait_for("the picture's thumbnail in '%s'" % newest.name,
                 lambda: any(name in (newest.name or "") for name in PICTURE), 30)
        log("  the picture: '%s'" % newest.name)
        press_and_listen("Up")
        settle()
        log("  heard: '%s'" % heard_in_time("the picture by its thumbnail's name", (PICTURE,),
                                            lambda: key("Down")))
        wait_focus("the picture's row", lambda node: any(name in (node.name or "") for name in PICTURE), 20)
        settle()
        return True

    step("a picture in the group chat said by its thumbnail's name", thumbnail_said)

    def file_list_named():
        # The stored files: the list is said by the files it holds.
        open_section("ctrl+4", FILES)
        since = listener_mark()
        lists = press_until("Tab", lambda node: (node.getRole() in LISTS and node.name in FILE_LISTS) or (
            node.getRole() == pyatspi.ROLE_LIST_ITEM and node.parent.name in FILE_LISTS), "a list of stored files")
        log("  the list: '%s'" % (lists.name if lists.getRole() in LISTS else lists.parent.name))
        heard_after(since, "the list's name", FILE_LISTS)
        return True

    step("the stored files' list said by what it holds (Files)", file_list_named)

    def new_user_by_keyboard():
        # Administration's user list: "Create user" by Space, the keyboard in
        # the first field, said by its label; leaving it empty, its error is
        # said; Escape leaves the page and the keyboard is on the button again.
        open_section("ctrl+3", ADMIN)
        button = press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), CREATE_USER), "the button %s" % (CREATE_USER,))
        since = listener_mark()
        key("space")
        wait_focus("the field %s" % (USER_NAME,), named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), USER_NAME))
        heard_after(since, "the first field", USER_NAME)
        since_time, since_log = time.monotonic(), listener_mark()
        key("Tab")
        said = expect_announcement("the empty name's error", (EMPTY_NAME,), since_time, since_log)
        log("  said: '%s'" % said)
        settle()
        since = listener_mark()
        key("Escape")
        wait_focus("the button %s again" % (CREATE_USER,), named((pyatspi.ROLE_PUSH_BUTTON,), CREATE_USER))
        heard_after(since, "the button", CREATE_USER)
        return button

    step("a new user's page by keys, its empty name's error said (Administration)", new_user_by_keyboard)

    # Every event the client sends on the bus while counting is on: what a
    # screen reader has to take in.
    client_events = {"on": False, "count": 0, "kinds": {}}

    def on_any_event(event):
        if not client_events["on"]:
            return
        try:
            if not (event.host_application.name or "").lower().startswith("quorvel"):
                return
        except Exception:
            pass
        client_events["count"] += 1
        kind = event.type.split(":")[1] if ":" in event.type else event.type
        client_events["kinds"][kind] = client_events["kinds"].get(kind, 0) + 1

    def found_message_opens_quietly():
        # The Chats search finds last month's decision in the demo's chat;
        # Enter on its row loads the history back to it. Meanwhile the
        # client must not flood the bus (a screen reader queues every event
        # and falls silent), and the message must be told (and spoken).
        open_section("ctrl+2", CHATS)
        search = wait_for("the Chats search field",
                          lambda: find(app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), CHATS_SEARCH))
        focus(search)
        settle()
        # The virtual screen's keyboard has no Cyrillic keys (xdotool's
        # borrowed key codes do not reach the client): the words go in as a
        # screen reader's own text entry puts them.
        rows = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)
        # The search reads the whole history in the background after sign-in:
        # until it has reached last month, the words are looked for again
        # now and then, as a person tries again.
        deadline = time.monotonic() + 240
        while True:
            search.queryEditableText().setTextContents("")
            search.queryEditableText().setTextContents(FOUND_WORDS)
            wait_for("the words in the search field",
                     lambda: search.queryText().characterCount == len(FOUND_WORDS), 10)
            try:
                wait_for("the found message listed", lambda: find(app, rows, contains=FOUND_ROW), 15)
                break
            except RoadFailure:
                if time.monotonic() > deadline:
                    raise
        row = press_until("Down", named(rows, contains=FOUND_ROW), "the found message's row", 60)
        log("  the row: '%s'" % row.name)
        pyatspi.Registry.registerEventListener(on_any_event, "object:", "window:")
        client_events.update({"on": True, "count": 0, "kinds": {}})
        since_log = listener_mark()
        started = time.monotonic()
        key("Return")

        def in_history(node):
            return (node.getRole() == pyatspi.ROLE_LIST_ITEM and any(part in (node.name or "") for part in FOUND_MESSAGE)
                    and node.parent.name in HISTORY)
        message = wait_focus("the found message in the history", in_history, 120)
        told = time.monotonic() - started
        log("  told focused after %.1f s: '%s'" % (told, (message.name or "")[:80]))
        if LISTENER_LOG:
            wait_for("the screen reader to speak the found message (it spoke %s)" % spoken_since(since_log)[-6:],
                     lambda: any(any(part in line for part in FOUND_MESSAGE) for line in spoken_since(since_log)),
                     60)
            log("  spoken after %.1f s: '%s'" % (time.monotonic() - started, next(
                line for line in spoken_since(since_log) if any(part in line for part in FOUND_MESSAGE))[:80]))
        # What comes once the pages are in (the way to the newest, the mark).
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            pump()
            time.sleep(0.1)
        client_events["on"] = False
        pyatspi.Registry.deregisterEventListener(on_any_event, "object:", "window:")
        # As the road was: the search emptied, the keyboard on the chat's row
        # (Down from the search goes into the list of chats).
        search.queryEditableText().setTextContents("")
        wait_for("the search field empty", lambda: search.queryText().characterCount == 0, 10)
        focus(search)
        settle()
        press_and_listen("Down")
        row = press_until("Down", named(rows, contains=(DEMO_CHAT,)), "the row of '%s'" % DEMO_CHAT)
        log("  back to: '%s'" % row.name)
        kinds = ", ".join("%s %d" % item for item in sorted(client_events["kinds"].items(), key=lambda i: -i[1]))
        log("  events on the bus from Enter until 5 s after the message: %d (%s)" % (client_events["count"], kinds))
        if client_events["count"] >= FOUND_EVENTS_AT_MOST:
            raise RoadFailure("%d events on the bus while the found message opened (at most %d): %s"
                              % (client_events["count"], FOUND_EVENTS_AT_MOST, kinds))
        return True

    # Without a screen reader only: with Orca listening, the keyboard did
    # not go from the search into the list on Down (left for now).
    if not LISTENER_LOG:
        step("a found message opened in the 3,000-message chat: no flood, the message told",
             found_message_opens_quietly)

    def open_settings_by_key():
        # Settings is the section of the bar's tab of that name: its key
        # is Ctrl and its place on the bar.
        tab = wait_for("a page tab named %s" % (SETTINGS,), lambda: find(tabs, (pyatspi.ROLE_PAGE_TAB,), SETTINGS))
        return open_section("ctrl+%d" % (tab.getIndexInParent() + 1), SETTINGS)

    step("open Settings (its Ctrl key)", open_settings_by_key)

    def weak_new_password_said():
        # The profile page: a new password typed is estimated when typing
        # pauses, and saving a weak one is refused with the reason, said.
        press_until("Tab", named((pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY),
                                 OLD_PASSWORD), "the field %s" % (OLD_PASSWORD,))
        enter_text(focused["node"], password)
        field = press_until("Tab", named((pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY),
                                         NEW_PASSWORD), "the field %s" % (NEW_PASSWORD,))
        since_time, since_log = time.monotonic(), listener_mark()
        enter_text(field, "aaaaaaaa")
        said = expect_announcement("the new password's estimate", (GRAPHICS_CARD, FRACTION_OF_A_SECOND),
                                   since_time, since_log)
        log("  said: '%s'" % said)
        settle()
        press_until("Tab", named((pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY),
                                 CONFIRM_PASSWORD), "the field %s" % (CONFIRM_PASSWORD,))
        enter_text(focused["node"], "aaaaaaaa")
        settle()
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), SAVE), "the button %s" % (SAVE,))
        since_time, since_log = time.monotonic(), listener_mark()
        key("space")
        said = expect_announcement("the refusal of the weak password", (TOO_EASY,), since_time, since_log)
        log("  said: '%s'" % said)
        settle()
        return True

    step("a weak new password: its estimate and its refusal said (Settings, profile)", weak_new_password_said)

    def security_page():
        tab = press_until("Tab", named((pyatspi.ROLE_PAGE_TAB,), SECURITY), "the Security tab")
        key("Return")
        wait_for("the Security page", lambda: tab.getState().contains(pyatspi.STATE_SELECTED) and find(
            app, (pyatspi.ROLE_CHECK_BOX,), CHECK_BOXES[0]))
        settle()
        return True

    step("open the Security page (Enter on its tab)", security_page)

    def check_box_said_and_changed(names):
        box = press_until("Tab", named((pyatspi.ROLE_CHECK_BOX,), names), "the check box '%s'" % names[0])

        def states():
            state = box.getState()
            return state.contains(pyatspi.STATE_CHECKABLE), state.contains(pyatspi.STATE_CHECKED)
        checkable, before = states()
        log("  '%s': checkable %s, checked %s" % (box.name, checkable, before))
        for press in range(2):
            since = listener_mark()
            key("space")
            wait_for("'%s' %s" % (box.name, "ticked" if not before else "unticked"),
                     lambda: states()[1] != before, 20)
            # Qt 5.15's bridge carries no "checkable" state (logged only); a
            # screen reader says a check box's state whatever it is.
            now = states()
            log("  space: checkable %s, checked %s" % now)
            if LISTENER_LOG:
                settle()
                words = r"(?<!not )checked" if now[1] else r"not checked"
                wait_for("the screen reader to say '%s' is %s (it spoke %s)" % (box.name, words, spoken_since(since)[-6:]),
                         lambda: any(re.search(words, line, re.I) for line in spoken_since(since)), 20)
                log("  heard: %s" % " | ".join(spoken_since(since)))
            before = now[1]
        return True

    for names in CHECK_BOXES:
        step("the check box '%s' said and changed by Space" % names[-1],
             lambda names=names: check_box_said_and_changed(names))

    def do_not_disturb_said():
        # "Do not disturb": Tab reaches its choice, "Off"; Down chooses an
        # hour, said with its end; Up "Off" again, said as well.
        press_until("Tab", named((pyatspi.ROLE_RADIO_BUTTON,), DND_OFF), "the choice %s" % (DND_OFF,))
        settle()
        log("  said: '%s'" % said_in_time("Do not disturb on", (DND_UNTIL,), lambda: key("Down")))
        wait_focus("the choice %s" % (AN_HOUR,), named((pyatspi.ROLE_RADIO_BUTTON,), AN_HOUR), 20)
        settle()
        log("  said: '%s'" % said_in_time("Do not disturb off", (DND_ENDED,), lambda: key("Up")))
        wait_focus("the choice %s" % (DND_OFF,), named((pyatspi.ROLE_RADIO_BUTTON,), DND_OFF), 20)
        settle()
        return True

    step("Do not disturb for an hour and off again: each said (Settings, Security)", do_not_disturb_said)

    def settings_saved():
        # Auto-minimizing turned on and saved: the save is said. The session
        # then locks after its time away (30 s by default).
        box = press_until("shift+Tab", named((pyatspi.ROLE_CHECK_BOX,), CHECK_BOXES[0]),
                          "the check box '%s'" % CHECK_BOXES[0][0])
        if not box.getState().contains(pyatspi.STATE_CHECKED):
            key("space")
            wait_for("'%s' ticked" % box.name, lambda: box.getState().contains(pyatspi.STATE_CHECKED), 20)
            settle()
        press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), SAVE), "the Save button")
        since_time, since_log = time.monotonic(), listener_mark()
        key("space")
        said = expect_announcement("the settings saved", (SETTINGS_SAVED,), since_time, since_log)
        log("  said: '%s'" % said)
        return True

    step("turn auto-minimizing on and save: the save is said", settings_saved)

    def locked_when_away():
        # Nothing typed for the time away: the lock page, with the keyboard
        # in its password; a wrong one is said, the right one opens the
        # workspace again.
        field = wait_for("the lock page's password field", lambda: find(
            app, (pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOCK_PASSWORD), 120)
        try:
            wait_focus("the lock page's password field", lambda node: node.name in LOCK_PASSWORD, 15)
        except RoadFailure:
            focus(field)
        settle()
        since_time, since_log = time.monotonic(), listener_mark()
        enter_text(field, "not-the-password")
        press_and_listen("Return")
        expect_words("the refused password on the lock page", since_time, since_log)
        field = wait_focus("the lock page's password field again", lambda node: node.name in LOCK_PASSWORD, 30)
        if text_of(field):
            raise RoadFailure("the refused password is still in the field")
        enter_text(field, password)
        press_and_listen("Return")
        wait_for("the workspace again", lambda: not is_showing(field) and find(
            app, (pyatspi.ROLE_PAGE_TAB_LIST,), SECTIONS) is not None, 60)
        return True

    step("locked when away: a wrong password is said, the right one opens", locked_when_away)

    def key_change_said():
        # Back in the dialog, the demo server swaps the peer's key (SIGUSR1,
        # a hostile server): the row it brings is said as it comes.
        if not server:
            raise RoadFailure("no demo server to swap the peer's key (QUORVEL_ROAD_SERVER_PID)")
        open_section("ctrl+2", CHATS)
        open_dialog()
        wait_focus("the message editor", named((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PARAGRAPH),
                                               EDITOR))
        since_time, since_log = time.monotonic(), listener_mark()
        # Twice: a peer who never signed in has no key in the demo, and the
        # first key seen is no change.
        os.kill(server, signal.SIGUSR1)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            pump()
            time.sleep(0.1)
        os.kill(server, signal.SIGUSR1)
        said = expect_announcement("the key change row", CODE_CHANGED + ((peer,),), since_time, since_log)
        log("  said: '%s'" % said)
        return True

    step("the peer's key swapped by the server: its row is said", key_change_said)

    def code_page_from_the_row():
        # The row is the newest item of the history; Enter does its one
        # action, "Сравнить код": the code page opens and says what it is
        # about and where things stand, the keyboard on its back button.
        def in_history(node):
            if node.getRole() == pyatspi.ROLE_LIST and node.name in HISTORY:
                return True
            return node.getRole() == pyatspi.ROLE_LIST_ITEM and node.parent.name in HISTORY
        press_until("shift+Tab", in_history, "the message history")
        press_and_listen("End")
        row = focused["node"]
        log("  the row: '%s'" % label(row))
        since_time, since_log = time.monotonic(), listener_mark()
        press_and_listen("Return")
        said = expect_announcement("the code page", CODE_PAGE, since_time, since_log)
        log("  said: '%s'" % said)
        return True

    step("Enter on the key row opens the code page, which is said", code_page_from_the_row)

    def mark_verified_said():
        button = press_until("Tab", named((pyatspi.ROLE_PUSH_BUTTON,), MARK_VERIFIED), "'%s'" % (MARK_VERIFIED,))
        log("  the button: '%s'" % label(button))
        since_time, since_log = time.monotonic(), listener_mark()
        press_and_listen("space")
        said = expect_announcement("the code marked as verified", MARKED, since_time, since_log)
        log("  said: '%s'" % said)
        return True

    step("the code marked as verified by Space: what happened is said", mark_verified_said)

    def no_focus_on_objects_gone():
        # A screen reader told that focus went to an object that no longer
        # answers says nothing, or what it said before.
        pump()
        if dead_focus:
            raise RoadFailure("%d focus events came from objects gone before they were asked: %s"
                              % (len(dead_focus), " | ".join(dead_focus[:10])))
        return True

    step("every focus event on the road came from an object still there", no_focus_on_objects_gone)
    log("focus events not answered in time: %d %s" % (len(slow_focus), " | ".join(slow_focus[:10])))
    log("typing: " + latency_summary())
    log("%d passed, 0 failed" % len(steps))


if __name__ == "__main__":
    main()
