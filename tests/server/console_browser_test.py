#!/usr/bin/python3
"""The operator's console in a real browser (headless Chromium through chromedriver).

Starts console_browser_fixture (a reward server, its console and seeded players), then signs in
with a wrong and the right password, pays one withdrawal and rejects another with notes, flags a
device and checks that the game's next sync for it is answered 403, and reads the audit trail.
A screenshot of each page goes to --shots; their paths are printed. Bounded to 60 seconds in all.
A missing browser is a failure, not a skip.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def fail(message):
    print("console browser test: FAILED: " + message, flush=True)
    sys.exit(1)


parser = argparse.ArgumentParser()
parser.add_argument("--fixture", required=True)
parser.add_argument("--shots", required=True)
args = parser.parse_args()

chromium = shutil.which("chromium")
driver_path = shutil.which("chromedriver")
if not chromium or not driver_path:
    fail("chromium and chromedriver are needed (Debian packages chromium, chromium-driver: run scripts/setup)")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    fail("python3-selenium is needed (run scripts/setup)")


class TimedOut(Exception):
    pass


def on_alarm(signum, frame):
    raise TimedOut()


signal.signal(signal.SIGALRM, on_alarm)
signal.alarm(60)

os.makedirs(args.shots, exist_ok=True)
for old in os.listdir(args.shots):
    if old.endswith(".png"):
        os.remove(os.path.join(args.shots, old))
work = tempfile.mkdtemp(prefix="console-browser-")
fixture = subprocess.Popen([args.fixture, os.path.join(work, "run")], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, text=True, bufsize=1)
browser = None
shots = []


def fixture_line():
    line = fixture.stdout.readline()
    if not line:
        fail("the fixture ended early (exit status %s)" % fixture.poll())
    return line.strip()


def game_sync(device):
    fixture.stdin.write("sync %s\n" % device)
    fixture.stdin.flush()
    return int(fixture_line())


def shot(name):
    height = browser.execute_script("return document.documentElement.scrollHeight")
    browser.set_window_size(1400, max(900, min(int(height) + 40, 4000)))
    path = os.path.join(args.shots, name + ".png")
    browser.save_screenshot(path)
    shots.append(path)


def expect(condition, message):
    if not condition:
        if browser is not None:
            shot("failure")
        fail(message)


def notice():
    found = browser.find_elements(By.CSS_SELECTOR, "p.notice")
    return found[0].text if found else ""


def row_with(text):
    for row in browser.find_elements(By.CSS_SELECTOR, "table.grid tbody tr"):
        if text in row.text:
            return row
    expect(False, "no table row with " + text + " on " + browser.current_url)


def click_and_wait(element):
    """Clicks a link or a form's button and waits for the page it leads to: a form's click returns
    before the next page has loaded, and reading the old page then is a race."""
    page = browser.find_element(By.TAG_NAME, "html")
    element.click()

    def left(_):
        # Chromium reports the old page's node as stale, or as no longer in the document.
        try:
            page.is_enabled()
            return False
        except WebDriverException:
            return True

    WebDriverWait(browser, 15).until(left)


def submit_row(text, note, button_class):
    row = row_with(text)
    row.find_element(By.CSS_SELECTOR, "input[name=note]").send_keys(note)
    click_and_wait(row.find_element(By.CSS_SELECTOR, "button." + button_class))


try:
    ready = fixture_line()
    expect(ready.startswith("READY "), "the fixture said " + ready)
    fields = dict(part.split("=", 1) for part in ready.split()[1:])
    base, name, password = fields["console"], fields["operator"], fields["password"]

    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--window-size=1400,900", "--hide-scrollbars"):
        options.add_argument(a)
    browser = webdriver.Chrome(service=Service(driver_path), options=options)
    browser.set_page_load_timeout(15)

    def sign_in(pw):
        browser.get(base + "/login")
        browser.find_element(By.NAME, "name").send_keys(name)
        browser.find_element(By.NAME, "password").send_keys(pw)
        click_and_wait(browser.find_element(By.CSS_SELECTOR, "button[type=submit]"))

    browser.get(base + "/withdrawals")
    expect(browser.current_url.endswith("/login"), "a page without a session did not lead to the login")
    shot("01-login")

    sign_in("not the password")
    expect("Wrong name or password" in notice(), "a wrong password was not refused: " + notice())
    expect(not browser.find_elements(By.CSS_SELECTOR, "header.top"), "signed in with a wrong password")
    shot("02-wrong-password")

    sign_in(password)
    expect(browser.find_elements(By.CSS_SELECTOR, "header.top"), "the right password did not sign in")
    expect(len(browser.find_elements(By.CSS_SELECTOR, "svg.chart")) == 4, "the dashboard lacks its charts")
    shot("03-dashboard")

    browser.get(base + "/withdrawals")
    expect("Pending 5" in browser.find_element(By.CSS_SELECTOR, "nav.tabs").text, "not five pending withdrawals")
    markup = row_with("dev-markup-0001")
    expect('<b>bold</b>&"quote"@example.com' in markup.text, "the e-mail with markup is not shown as text")
    expect(not markup.find_elements(By.TAG_NAME, "b"), "the e-mail with markup became markup")
    shot("04-withdrawals")

    submit_row("dev-pay-4f1c", "PayPal ref 9HX21", "pay")
    expect("marked paid" in notice(), "paying did not say so: " + notice())
    submit_row("dev-reject-77a0", "same account as a blocked device", "reject")
    expect("rejected" in notice(), "rejecting did not say so: " + notice())
    expect("Pending 3" in browser.find_element(By.CSS_SELECTOR, "nav.tabs").text, "not three pending afterwards")
    browser.get(base + "/withdrawals?state=paid")
    paid = browser.find_element(By.TAG_NAME, "table").text
    expect("dev-pay-4f1c" in paid, "the paid one is not under Paid")
    expect("PayPal ref 9HX21" in paid, "the paid one does not show who paid it and the note")
    shot("05-paid")

    browser.get(base + "/withdrawals?state=open&q=tom.w%40example.org")
    click_and_wait(row_with("dev-keep-19b2").find_element(By.CSS_SELECTOR, "td a"))
    expect("Withdrawal #" in browser.find_element(By.TAG_NAME, "h1").text, "the withdrawal page did not open")
    expect("Recent syncs" in browser.page_source, "the device's syncs are not beside the withdrawal")
    shot("06-withdrawal")

    expect(game_sync("dev-flag-8d21") == 200, "the device was not in normal service to begin with")
    browser.get(base + "/devices?q=dev-flag")
    click_and_wait(row_with("dev-flag-8d21").find_element(By.CSS_SELECTOR, "a"))
    browser.find_element(By.CSS_SELECTOR, "input[name=note]").send_keys("player wrote in: shared account")
    click_and_wait(browser.find_element(By.CSS_SELECTOR, "button.flag"))
    expect("flagged" in notice(), "flagging did not say so: " + notice())
    shot("07-device")
    status = game_sync("dev-flag-8d21")
    expect(status == 403, "the game's next sync after the flag was answered %d, not 403" % status)

    browser.get(base + "/anomalies")
    expect("dev-cheat-e0e0" in browser.find_element(By.TAG_NAME, "table").text, "the fraud guard's finding is missing")
    shot("08-anomalies")

    browser.get(base + "/audit")
    trail = browser.find_element(By.TAG_NAME, "table").text
    for entry in ("flagged device", "player wrote in: shared account", "rejected withdrawal",
                  "same account as a blocked device", "paid withdrawal", "PayPal ref 9HX21"):
        expect(entry in trail, "the audit trail lacks " + entry)
    expect(trail.count(name) == 3, "the audit trail does not name the operator for each of the three changes")
    shot("09-audit")

    click_and_wait(browser.find_element(By.CSS_SELECTOR, "form.who button"))
    browser.get(base + "/audit")
    expect(browser.current_url.endswith("/login"), "signing out did not end the session")
    print("console browser test: passed", flush=True)
except TimedOut:
    fail("did not finish within 60 seconds")
finally:
    signal.alarm(0)
    for path in shots:
        print("console screenshot: " + path, flush=True)
    if browser is not None:
        try:
            browser.quit()
        except Exception:
            pass
    try:
        fixture.stdin.write("quit\n")
        fixture.stdin.flush()
        fixture.wait(timeout=10)
    except Exception:
        fixture.kill()
        fixture.wait()
    shutil.rmtree(work, ignore_errors=True)
    # The sanitizers report through the fixture's exit status.
    if fixture.returncode != 0:
        fail("the fixture ended with status %d" % fixture.returncode)
