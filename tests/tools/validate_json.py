"""Validates each JSON document against one of the command's schemas, with Debian's
python3-jsonschema, the schemas' references resolved among themselves.

    validate_json.py SCHEMA-FOLDER SCHEMA-NAME DOCUMENT...

SCHEMA-NAME "auto:SUBCOMMAND" takes, for each document, the error schema where the document
is an error (it holds "error") and SUBCOMMAND's schema otherwise. Prints one line per document that does not validate and exits with their number.
"""
import json
import pathlib
import sys

import jsonschema


def schema_name(asked, document):
    if not asked.startswith("auto:"):
        return asked
    if isinstance(document, dict) and "error" in document:
        return "error.schema.json"
    return asked[len("auto:"):] + ".schema.json"


def main():
    folder = pathlib.Path(sys.argv[1])
    schemas = {path.name: json.loads(path.read_text()) for path in folder.glob("*.schema.json")}
    store = {schema["$id"]: schema for schema in schemas.values()}
    failures = 0
    for name in sys.argv[3:]:
        text = pathlib.Path(name).read_text(encoding="utf-8")
        try:
            document = json.loads(text)
        except ValueError as error:
            print("%s: not one JSON document (%s): %r" % (name, error, text[:200]))
            failures += 1
            continue
        schema = schemas[schema_name(sys.argv[2], document)]
        jsonschema.Draft202012Validator.check_schema(schema)
        resolver = jsonschema.RefResolver.from_schema(schema, store=store)
        validator = jsonschema.Draft202012Validator(schema, resolver=resolver)
        for error in validator.iter_errors(document):
            print("%s: %s at %s" % (name, error.message, "/".join(map(str, error.path))))
            failures += 1
    return failures


if __name__ == "__main__":
    sys.exit(main())
