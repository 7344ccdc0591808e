#!/usr/bin/python3
"""The demo's road walked on the desktop's accessibility bus, as a screen
reader user walks it: AT-SPI queries, actions and key events only, never a
mouse position.

  atspi_road.py LOGIN PASSWORD PEER_NAME REPLY

Sign in, open Chats, open the dialog with the peer, read the last message with
its author, send a reply, switch to Notes and back to Chats. Every step prints
one line ("step N: ... ok" or "step N: ... FAILED: why") and the first failure
ends the walk with exit code 1; the tree around what was looked for is printed
then, so the missing name or role can be found.
"""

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
EDITOR = ("Сообщение", "Message", "Введите сообщение", "Write a message")
SEND = ("Отправить", "Send", "Отправить сообщение", "Send message")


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
            actions.doAction(index)
            return True
    raise RoadFailure("'%s' (%s) has no press action" % (node.name, node.getRoleName()))


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.05)


def type_text(text):
    for character in text:
        key(ord(character))


RETURN = 0xFF0D
TAB = 0xFF09


def focus(node):
    node.queryComponent().grabFocus()
    wait_for("focus on '%s'" % node.name, lambda: node.getState().contains(pyatspi.STATE_FOCUSED), 10)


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
        try:
            result = run()
        except RoadFailure as failure:
            log("step %d: %s FAILED: %s" % (number, title, failure))
            app = application()
            if app is not None:
                log("the tree now:\n" + "\n".join(describe(app)))
            sys.exit(1)
        log("step %d: %s ok" % (number, title))
        return result

    app = step("the client is on the bus", lambda: wait_for("the application 'Quorvel'", application, 120))

    def sign_in():
        field = wait_for("a text field named %s" % (LOGIN,),
                         lambda: find(app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOGIN), 120)
        secret = wait_for("a password field named %s" % (PASSWORD,),
                          lambda: find(app, (pyatspi.ROLE_PASSWORD_TEXT,), PASSWORD))
        focus(field)
        type_text(login)
        focus(secret)
        type_text(password)
        key(RETURN)
        return True

    step("sign in as %s" % login, sign_in)

    tabs = step("the section bar is a page tab list",
                lambda: wait_for("a page tab list named %s" % (SECTIONS,),
                                 lambda: find(app, (pyatspi.ROLE_PAGE_TAB_LIST,), SECTIONS), 120))

    def open_tab(names):
        tab = wait_for("a page tab named %s" % (names,), lambda: find(tabs, (pyatspi.ROLE_PAGE_TAB,), names))
        action(tab)
        wait_for("'%s' selected" % tab.name, lambda: tab.getState().contains(pyatspi.STATE_SELECTED), 30)
        return tab

    step("open Chats", lambda: open_tab(CHATS))

    def open_dialog():
        row = wait_for("a row named with '%s'" % peer,
                       lambda: find(app, (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM),
                                    contains=(peer,)))
        try:
            action(row, ("press", "click", "activate", "open"))
        except (RoadFailure, NotImplementedError):
            focus(row)
            key(RETURN)
        return row

    step("open the dialog with %s" % peer, open_dialog)

    editor = step("the message editor", lambda: wait_for(
        "an editable text named %s" % (EDITOR,),
        lambda: find(app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PARAGRAPH), EDITOR)))

    def last_message():
        def newest():
            history = None
            for node in descendants(app):
                if node.getRole() == pyatspi.ROLE_LIST and node.childCount > 0:
                    last = node.getChildAtIndex(node.childCount - 1)
                    if last is not None and peer in (last.name or "") + (last.description or ""):
                        history = last
            return history
        message = wait_for("a list whose last item names its author '%s'" % peer, newest)
        log("  last message: '%s' %s" % (message.name, message.description or ""))
        return message

    step("read the last message with its author", last_message)

    def send_reply():
        focus(editor)
        type_text(reply)
        button = wait_for("a button named %s" % (SEND,), lambda: find(app, (pyatspi.ROLE_PUSH_BUTTON,), SEND))
        action(button)
        wait_for("the reply in the history", lambda: find(app, (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL,
                                                                pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_LABEL),
                                                          contains=(reply,)))
        return True

    step("send a reply", send_reply)
    step("switch to Notes", lambda: open_tab(NOTES))
    step("and back to Chats", lambda: open_tab(CHATS))
    log("%d passed, 0 failed" % len(steps))


if __name__ == "__main__":
    main()
