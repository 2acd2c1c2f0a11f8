"""Validates each JSON document against one of the command's schemas, with Debian's
python3-jsonschema, the schemas' references resolved among themselves.

    validate_json.py SCHEMA-FOLDER SCHEMA-NAME DOCUMENT...

Prints one line per document that does not validate and exits with their number.
"""
import json
import pathlib
import sys

import jsonschema


def main():
    folder = pathlib.Path(sys.argv[1])
    schemas = {path.name: json.loads(path.read_text()) for path in folder.glob("*.schema.json")}
    store = {schema["$id"]: schema for schema in schemas.values()}
    schema = schemas[sys.argv[2]]
    jsonschema.Draft202012Validator.check_schema(schema)
    resolver = jsonschema.RefResolver.from_schema(schema, store=store)
    validator = jsonschema.Draft202012Validator(schema, resolver=resolver)
    failures = 0
    for name in sys.argv[3:]:
        document = json.loads(pathlib.Path(name).read_text(encoding="utf-8"))
        for error in validator.iter_errors(document):
            print("%s: %s at %s" % (name, error.message, "/".join(map(str, error.path))))
            failures += 1
    return failures


if __name__ == "__main__":
    sys.exit(main())
