#!/usr/bin/env python3
"""Writes a data folder of big books in the store's own record format and the
same transactions as a Ledger journal, for the start-up benchmark.

Usage: startup_books.py ENTRIES DATA_FOLDER JOURNAL

The books: one business, 4 money accounts, ENTRIES entries over five years
(most paid at once from an account, one in five on credit and settled later
by a movement, some of those only in part), a transfer between two accounts
every 40 entries, and 500 contacts (250 customers, 250 suppliers). The same
seed gives the same books.
"""

import datetime
import hashlib
import json
import os
import random
import sys

CUSTOMERS = [f"Cliente {i:03d}" for i in range(250)]
SUPPLIERS = [f"Fornecedor {i:03d}" for i in range(250)]
INCOME_KEYS = ["売上"]
EXPENSE_KEYS = ["仕入", "消耗品費", "旅費交通費", "通信費", "地代家賃"]
ACCOUNTS = [
    ("Banco", "bank", "Assets:Banco"),
    ("Caixa", "cash", "Assets:Caixa"),
    ("Carteira digital", "digital", "Assets:Digital"),
    ("Cartão de crédito", "credit", "Liabilities:Cartao"),
]
FIRST_DAY = datetime.datetime(2022, 1, 1, tzinfo=datetime.timezone.utc)
DAYS = 5 * 365


def hex_id(rng):
    return "%032x" % rng.getrandbits(128)


def iso(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def write(folder, name, record):
    record["wifiRevision"] = 1
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        out.write(json.dumps(record, ensure_ascii=False, separators=(",", ":")))


def contact_file(name, is_customer):
    key = ("cliente" if is_customer else "fornecedor") + ":" + name.strip().lower()
    return "contato-" + hashlib.sha256(key.encode("utf-8")).hexdigest()[:32] + ".json"


def journal_amount(yen):
    return f"¥{yen}"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    count = int(sys.argv[1])
    folder, journal_path = sys.argv[2], sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    if any(name.endswith(".json") for name in os.listdir(folder)):
        sys.exit(f"{folder} already holds records")
    rng = random.Random(count)

    write(folder, "empresa.json", {"name": "Oficina Benchmark", "usage": "commercial"})
    opened = FIRST_DAY - datetime.timedelta(days=1)
    accounts = []
    journal = []
    for name, kind, ledger_name in ACCOUNTS:
        account_id = f"conta-{hex_id(rng)}.json"
        opening = 0 if kind == "credit" else 500_000
        accounts.append((account_id, ledger_name))
        write(folder, account_id, {
            "id": account_id, "name": name, "kind": kind, "usage": "commercial",
            "openingDate": iso(opened), "opening": opening, "archived": False, "shared": False,
            "csvColumns": {},
        })
        if opening:
            journal.append(f"{opened:%Y/%m/%d} Saldo inicial {name}\n"
                           f"    {ledger_name}  {journal_amount(opening)}\n    Equity:Abertura\n")
    for name in CUSTOMERS:
        write(folder, contact_file(name, True), {"name": name, "isCustomer": True})
    for name in SUPPLIERS:
        write(folder, contact_file(name, False), {"name": name, "isCustomer": False})

    for i in range(count):
        date = FIRST_DAY + datetime.timedelta(days=rng.randrange(DAYS), hours=rng.randrange(24))
        income = rng.random() < 0.55
        amount = rng.randrange(500, 300_000)
        contact = rng.choice(CUSTOMERS if income else SUPPLIERS)
        category = rng.choice(INCOME_KEYS if income else EXPENSE_KEYS)
        on_credit = rng.random() < 0.2
        account_id, account_name = accounts[rng.randrange(3)]
        entry_id = f"lancamento-{hex_id(rng)}.json"
        description = ("Venda" if income else "Compra") + f" número {i}"
        due = date + datetime.timedelta(days=30)
        write(folder, entry_id, {
            "description": description, "usage": "commercial", "contact": contact, "category": category,
            "amount": amount, "isIncome": income, "date": iso(date),
            "accountId": None if on_credit else account_id, "cashMovement": not on_credit,
            "dueDates": [iso(due)] if on_credit else [], "reconciled": False,
        })
        side = "Income:" + category if income else "Expenses:" + category
        open_side = "Assets:AReceber" if income else "Liabilities:APagar"
        money_side = open_side if on_credit else account_name
        signed = amount if income else -amount
        journal.append(f"{date:%Y/%m/%d} {contact} | {description}\n"
                       f"    {money_side}  {journal_amount(signed)}\n    {side}\n")
        if on_credit:
            paid = amount if rng.random() < 0.7 else amount // 2
            paid_on = date + datetime.timedelta(days=rng.randrange(5, 60))
            movement_id = f"movimento-{hex_id(rng)}.json"
            write(folder, movement_id, {
                "id": movement_id, "accountId": account_id, "otherAccountId": None, "entryId": entry_id,
                "amount": paid, "date": iso(paid_on), "usage": "commercial", "isIncome": income, "note": "",
                "reconciled": False,
            })
            signed_paid = paid if income else -paid
            journal.append(f"{paid_on:%Y/%m/%d} Liquidação {description}\n"
                           f"    {account_name}  {journal_amount(signed_paid)}\n    {open_side}\n")
        if i % 40 == 39:
            moved = rng.randrange(1_000, 50_000)
            moved_on = FIRST_DAY + datetime.timedelta(days=rng.randrange(DAYS))
            movement_id = f"movimento-{hex_id(rng)}.json"
            write(folder, movement_id, {
                "id": movement_id, "accountId": accounts[0][0], "otherAccountId": accounts[1][0], "entryId": None,
                "amount": moved, "date": iso(moved_on), "usage": "commercial", "isIncome": False,
                "note": "Saque", "reconciled": False,
            })
            journal.append(f"{moved_on:%Y/%m/%d} Saque\n"
                           f"    {accounts[1][1]}  {journal_amount(moved)}\n    {accounts[0][1]}\n")

    with open(journal_path, "w", encoding="utf-8") as out:
        out.write("\n".join(journal))


if __name__ == "__main__":
    main()
