local count = 11
devices = {}
devices["RADAR"] = counter()
devices["RWR"]   =   counter()
devices["CMDS"] = 40
-- devices["OLD"] = counter()
devices["IFF"] = counter()
