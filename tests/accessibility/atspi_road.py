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

import os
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
            try:
                actions.doAction(index)
            except GLib.Error as error:
                # A slow answer (a section built on its first visit) is no
                # failure: what the action does is waited for by the caller.
                log("  (no answer to the action yet: %s)" % error.message)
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
HOME = 0xFF50
DOWN = 0xFF54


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
    """Types the text into the field with the keys; a field that did not get
    every key (a screen reader listening to the keyboard may slow it down)
    gets its text through the editable-text interface."""
    focus(field)
    type_text(text)
    try:
        wait_for("%d characters in '%s'" % (len(text), field.name),
                 lambda: field.queryText().characterCount == len(text), 10)
    except RoadFailure:
        log("  (the keys did not all arrive in '%s': its text is set)" % field.name)
        field.queryEditableText().setTextContents(text)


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
        pause = float(os.environ.get("QUORVEL_ROAD_PAUSE", "0"))
        deadline = time.monotonic() + pause
        while time.monotonic() < deadline:
            pump()
            time.sleep(0.1)
        return result

    app = step("the client is on the bus", lambda: wait_for("the application 'Quorvel'", application, 120))

    def sign_in():
        field = wait_for("a text field named %s" % (LOGIN,),
                         lambda: find(app, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), LOGIN), 120)
        secret = wait_for("a password field named %s" % (PASSWORD,),
                          lambda: find(app, (pyatspi.ROLE_PASSWORD_TEXT,), PASSWORD))
        enter_text(field, login)
        enter_text(secret, password)
        focus(secret)
        key(RETURN)
        return True

    step("sign in as %s" % login, sign_in)

    tabs = step("the section bar is a page tab list",
                lambda: wait_for("a page tab list named %s" % (SECTIONS,),
                                 lambda: find(app, (pyatspi.ROLE_PAGE_TAB_LIST,), SECTIONS), 120))

    def open_tab(names):
        tab = wait_for("a page tab named %s" % (names,), lambda: find(tabs, (pyatspi.ROLE_PAGE_TAB,), names))
        action(tab)
        wait_for("'%s' selected" % tab.name, lambda: tab.getState().contains(pyatspi.STATE_SELECTED))
        return tab

    step("open Chats", lambda: open_tab(CHATS))

    def open_dialog():
        row = wait_for("a row named with '%s'" % peer,
                       lambda: find(app, (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM),
                                    contains=(peer,)))
        try:
            action(row, ("press", "click", "activate", "open"))
            return row
        except (RoadFailure, NotImplementedError):
            pass
        # As a keyboard user does: into the list, down to the row, Enter.
        focus(row.parent, required=False)
        key(HOME)
        for _ in range(row.parent.childCount + 1):
            pump()
            states = row.getState()
            if states.contains(pyatspi.STATE_FOCUSED) or states.contains(pyatspi.STATE_SELECTED):
                break
            key(DOWN)
        else:
            raise RoadFailure("the arrow keys never reached '%s'" % row.name)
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
        enter_text(editor, reply)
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
