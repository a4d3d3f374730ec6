"""A waiter's walk through the handheld pages in headless Chromium: login, a table, an item
with an option, the basket (one more piece), execution. Prints WALK-OK at the end; any
failure ends the walk with a message and a non-zero exit.

Usage: HandheldWalk.py PORT USER PASSWORD PROFILE_FOLDER
"""
import sys

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait


def main():
    port, user, password, profile = sys.argv[1:5]
    base = "http://127.0.0.1:%s" % port
    options = Options()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=412,915", "--user-data-dir=" + profile):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    wait = WebDriverWait(driver, 20)

    def step(name, condition):
        try:
            return wait.until(condition)
        except Exception as e:  # the step's name says where the walk stopped
            sys.exit("%s: %s at %s\n%s" % (name, type(e).__name__, driver.current_url, driver.page_source[:2000]))

    def click(element_id):
        step("click " + element_id, EC.element_to_be_clickable((By.ID, element_id))).click()

    try:
        driver.get(base + "/TVT")
        step("login page", EC.presence_of_element_located((By.ID, "uname"))).send_keys(user)
        driver.find_element(By.ID, "upass").send_keys(password)
        driver.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        step("tables page", EC.url_contains("/TABLESELECT"))
        step("tables page text", EC.text_to_be_present_in_element((By.TAG_NAME, "body"), "Salon ve Masalar"))

        click("X.001")  # unfolds the lounge (by its code)
        click("T.000.000")
        step("order page", EC.url_contains("PEEKORDER"))
        click("X.000")  # unfolds the category
        click("I.000.000")
        step("item page", EC.url_contains("/OPENITEM"))
        click("PRP.1")
        driver.find_element(By.CSS_SELECTOR, ".navigator .nav-2").click()
        step("appended", EC.url_contains("/APPENDITEM"))

        click("nav-2")
        step("basket page", EC.url_contains("/OPENBASKET"))
        step("basket row", EC.text_to_be_present_in_element((By.ID, "BN-001"), "Soğansız"))
        click("BN-001")
        driver.find_element(By.CSS_SELECTOR, "#BTN-001 img[src='TvtRes-Plus.png']").click()
        step("counted up", EC.text_to_be_present_in_element((By.ID, "QTY-001"), "2"))

        click("nav-2")
        step("question", EC.visibility_of_element_located((By.ID, "QueryExecute")))
        driver.find_element(By.XPATH, "//div[@id='QueryExecute']//button[text()='Tamam']").click()
        step("executed", EC.url_contains("/EXECUTEORDER"))
        step("back at the tables", EC.text_to_be_present_in_element((By.TAG_NAME, "body"), "Salon ve Masalar"))
        print("WALK-OK")
    finally:
        driver.quit()


main()
